// The sync engine's sockets: a WebSocket with binary messages delivered as bytes, closed on its
// error event. The web view's own WebSocket in the application; any constructor with the same
// shape (the `ws` package in Node tests) behind the same SyncSocket.
import type { SyncSocket, WsFactory } from "../../sync/types";

/** The members of a browser WebSocket the factory uses. */
export interface WebSocketLike {
  binaryType: string;
  readonly readyState: number;
  send(data: Uint8Array): void;
  close(): void;
  addEventListener(type: "open" | "close" | "error", listener: () => void): void;
  addEventListener(type: "message", listener: (event: { data: unknown }) => void): void;
}

export type WebSocketConstructor = new (url: string) => WebSocketLike;

const OPEN = 1;
const encoder = new TextEncoder();

function messageBytes(data: unknown): Uint8Array {
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  return encoder.encode(String(data));
}

export function createWsFactory(Socket: WebSocketConstructor): WsFactory {
  return (url: string): SyncSocket => {
    const ws = new Socket(url);
    ws.binaryType = "arraybuffer";
    ws.addEventListener("error", () => ws.close());
    return {
      onMessage: (handler) => ws.addEventListener("message", (event) => handler(messageBytes(event.data))),
      onOpen: (handler) => ws.addEventListener("open", () => handler()),
      onClose: (handler) => ws.addEventListener("close", () => handler()),
      send(bytes) {
        // WebKit drops a send on a closing socket without a word: a failed ping must fail here.
        if (ws.readyState !== OPEN) throw new Error("WebSocket is not open");
        ws.send(bytes);
      },
      close: () => ws.close(),
    };
  };
}

/** The web view's WebSocket. */
export const wsFactory: WsFactory = (url) =>
  createWsFactory(globalThis.WebSocket as unknown as WebSocketConstructor)(url);
