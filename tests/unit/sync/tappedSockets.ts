// The Node side of the engine's sockets: the application's own factory over the `ws` package
// (Node 20 has no WebSocket of its own), with a tap through which a test sees every socket, hands
// it frames as if the server had sent them, or holds the server's replies back.
import WebSocket from "ws";
import { createWsFactory, type WebSocketConstructor } from "../../../app/stores/session/wsFactory";
import { decodeWire } from "../../../app/api/wire";
import type { SyncSocket, WsFactory } from "../../../app/sync/types";

export const nodeWsFactory: WsFactory = createWsFactory(WebSocket as unknown as WebSocketConstructor);

export interface TappedSocket {
  readonly url: string;
  /** Decoded frames that arrived from the server (replies included). */
  readonly received: unknown[];
  opened: boolean;
  closed: boolean;
  /** While true, frames from the server are swallowed. */
  hold: boolean;
  /** Hands these bytes to the engine as a frame from the server. */
  deliver(bytes: Uint8Array): void;
  close(): void;
}

export function tappedFactory(inner: WsFactory = nodeWsFactory): {
  factory: WsFactory;
  sockets: TappedSocket[];
} {
  const sockets: TappedSocket[] = [];
  const factory: WsFactory = (url) => {
    const socket = inner(url);
    const handlers: ((bytes: Uint8Array) => void)[] = [];
    const tap: TappedSocket = {
      url,
      received: [],
      opened: false,
      closed: false,
      hold: false,
      deliver: (bytes) => handlers.forEach((h) => h(bytes)),
      close: () => socket.close(),
    };
    socket.onMessage((bytes) => {
      try {
        tap.received.push(decodeWire(bytes));
      } catch {
        tap.received.push(bytes);
      }
      if (!tap.hold) tap.deliver(bytes);
    });
    socket.onOpen(() => (tap.opened = true));
    socket.onClose(() => (tap.closed = true));
    sockets.push(tap);
    const wrapped: SyncSocket = {
      onMessage: (handler) => handlers.push(handler),
      onOpen: (handler) => socket.onOpen(handler),
      onClose: (handler) => socket.onClose(handler),
      send: (bytes) => socket.send(bytes),
      close: () => socket.close(),
    };
    return wrapped;
  };
  return { factory, sockets };
}
