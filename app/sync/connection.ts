// The engine's WebSocket: token and URL, the RPC correlator attached to the API client while the
// socket is open, the keep-alive ping, reconnecting with a growing delay, the session probe before
// each new attempt, and the fall-back to plain requests while no socket is open.
import { errorMessage } from "../api/errors";
import { logger } from "../host/logger";
import { createWsRpc, type WsRpc } from "../api/rpc";
import { decodeWire } from "../api/wire";
import type { ConnectionState } from "./syncStore";
import { readPushFrame, type ServerPushFrame } from "./pushFrames";
import { raise } from "./raise";
import type { SyncEngineDeps, SyncSocket, TimerSource, WsFactory } from "./types";

export const firstBackoffMs = 1000;
export const maxBackoffMs = 30_000;
export const keepAliveMs = 30_000;
export const firstProbeIntervalMs = 1000;

export interface ConnectionHooks {
  /** Queues a full sync pass on the engine's chain. */
  queuePass(): void;
  /** A server push other than a reply. */
  onPush(frame: ServerPushFrame): void;
}

interface Link {
  readonly socket: SyncSocket;
  readonly rpc: WsRpc;
  /** The API client's session token when the socket's token was asked for. */
  readonly sessionToken: string | undefined;
  opened: boolean;
}

/** The socket URL: the API origin with "http" made "ws" (https gives wss). */
export function socketUrl(baseUrl: string, token: string): string {
  return `${baseUrl.replace(/^http/, "ws")}/v1/ws?token=${token}`;
}

export class SyncConnection {
  private stopped = true;
  private degraded = false;
  private current: Link | null = null;
  private keepAlive: unknown = undefined;
  private reconnect: unknown = undefined;

  constructor(
    private readonly deps: SyncEngineDeps,
    private readonly wsFactory: WsFactory,
    private readonly timers: TimerSource,
    private readonly hooks: ConnectionHooks,
  ) {}

  start(): void {
    this.stopped = false;
    void this.connect(firstBackoffMs);
  }

  /** Cancels the timers, closes the socket and fails its waiting calls with "sync stopped". */
  stop(): void {
    this.stopped = true;
    this.cancelKeepAlive();
    this.cancelReconnect();
    const link = this.current;
    this.current = null;
    if (link) {
      link.rpc.rejectAll(new Error("sync stopped"));
      link.socket.close();
    }
    this.deps.api.setWsTransport(null);
    this.setConnection("online");
  }

  private setConnection(state: ConnectionState): void {
    this.deps.syncStore.operations.setConnection(state);
  }

  private async connect(delay: number): Promise<void> {
    if (this.stopped) return;
    let socket: SyncSocket;
    const sessionToken = this.deps.api.sessionToken;
    try {
      const { token } = await this.deps.api.getWsToken();
      if (this.stopped) return;
      logger.info("sync: connecting WebSocket");
      socket = this.wsFactory(socketUrl(this.deps.api.baseUrl, token));
    } catch (err) {
      logger.info(`sync: failed to get ws token: ${errorMessage(err)}`);
      if (this.stopped) return;
      this.enterFallback();
      this.scheduleReconnect(delay, nextDelay(delay));
      return;
    }
    const rpc = createWsRpc((bytes) => socket.send(bytes));
    const link: Link = { socket, rpc, sessionToken, opened: false };
    this.current = link;
    socket.onMessage((bytes) => this.onMessage(link, bytes));
    socket.onOpen(() => this.onOpen(link));
    socket.onClose(() => this.onClose(link, delay));
    this.armKeepAlive(link);
  }

  private onMessage(link: Link, bytes: Uint8Array): void {
    let frame: unknown;
    try {
      frame = decodeWire(bytes);
    } catch {
      return; // a frame that does not decode is dropped
    }
    if (link.rpc.handleFrame(frame)) return;
    const push = readPushFrame(frame);
    if (!push) return;
    // The session this socket was opened under has been replaced since (a password change with
    // a key rotation hands out a new one): its end is not the end of the session in use.
    if (push.type === "revoked" && link.sessionToken !== this.deps.api.sessionToken) {
      logger.info("sync: revoked push for a replaced session, ignored");
      return;
    }
    this.hooks.onPush(push);
  }

  private onOpen(link: Link): void {
    if (this.current !== link || this.stopped) return;
    link.opened = true;
    this.degraded = false;
    this.setConnection("online");
    this.deps.api.setWsTransport(link.rpc);
    raise(this.deps.events.connected, undefined);
    this.hooks.queuePass();
  }

  private onClose(link: Link, delay: number): void {
    link.rpc.rejectAll(new Error("WebSocket closed"));
    if (this.current !== link) return;
    logger.info("sync: WebSocket closed");
    this.deps.api.setWsTransport(null);
    this.cancelKeepAlive();
    this.current = null;
    if (this.stopped) return;
    if (!link.opened) this.enterFallback();
    // A socket that was open starts the back-off again; a refused one waits longer each time.
    if (link.opened) this.scheduleReconnect(firstBackoffMs, firstBackoffMs);
    else this.scheduleReconnect(delay, nextDelay(delay));
  }

  private armKeepAlive(link: Link): void {
    this.keepAlive = this.timers.setTimeout(() => {
      if (this.current !== link || this.stopped) return;
      this.armKeepAlive(link);
      // Until the socket opens the send fails, so a socket stuck connecting is closed here.
      link.rpc.call("ping", {}).catch((err: unknown) => {
        if (this.current !== link || this.stopped) return;
        logger.info(`sync: ping failed (${errorMessage(err)}); reconnecting`);
        link.socket.close();
      });
    }, keepAliveMs);
  }

  private cancelKeepAlive(): void {
    if (this.keepAlive !== undefined) this.timers.clearTimeout(this.keepAlive);
    this.keepAlive = undefined;
  }

  private cancelReconnect(): void {
    if (this.reconnect !== undefined) this.timers.clearTimeout(this.reconnect);
    this.reconnect = undefined;
  }

  /** No socket: calls go over plain requests, and each failed attempt brings one pass. */
  private enterFallback(): void {
    if (!this.degraded) {
      this.degraded = true;
      raise(this.deps.events.connected, undefined);
    }
    this.setConnection("degraded");
    this.hooks.queuePass();
  }

  private scheduleReconnect(wait: number, nextAttemptDelay: number): void {
    this.cancelReconnect();
    this.reconnect = this.timers.setTimeout(() => {
      this.reconnect = undefined;
      void this.probeSession().then((valid) => {
        if (valid && !this.stopped) void this.connect(nextAttemptDelay);
      });
    }, wait);
  }

  private wait(ms: number): Promise<void> {
    return new Promise((resolve) => {
      this.reconnect = this.timers.setTimeout(() => {
        this.reconnect = undefined;
        resolve();
      }, ms);
    });
  }

  /** True when the session is still good and the engine runs; "invalid" ends the reconnecting. */
  private async probeSession(): Promise<boolean> {
    let interval = firstProbeIntervalMs;
    while (!this.stopped) {
      // The probe never fails; anything thrown counts as not reaching the server.
      const state = await this.deps.checkSession().catch(() => "offline" as const);
      if (this.stopped) return false;
      if (state === "valid") {
        this.setConnection(this.degraded ? "degraded" : "online");
        return true;
      }
      if (state === "invalid") {
        raise(this.deps.events.sessionRevoked, undefined);
        return false;
      }
      this.setConnection("offline");
      logger.info(`sync: session check returned "${state}", retrying in ${interval}ms`);
      await this.wait(interval);
      interval = Math.min(interval * 2, maxBackoffMs);
    }
    return false;
  }
}

function nextDelay(delay: number): number {
  return Math.min(delay * 2, maxBackoffMs);
}
