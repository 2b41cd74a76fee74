// Request/response correlation for API calls carried over the WebSocket. One instance per socket.
import { errorMessage, RpcError, statusForErrorCode } from "./errors";
import { logger } from "../host/logger";
import { encodeWire, type WireRecord, type WireValue } from "./wire";

export const rpcTimeoutMs = 30_000;

const MAX_ID = 4294967295;

export interface WsRpc {
  /** Sends one request frame; resolves with the reply's `ok` value. */
  call(method: string, params?: WireRecord | null): Promise<WireValue>;
  /** True when the frame was an RPC reply and has been consumed. */
  handleFrame(frame: unknown): boolean;
  /** Fails every waiting call with this one error. */
  rejectAll(error: unknown): void;
}

export interface WsRpcOptions {
  /** The first request number (for resuming a numbering; 1 by default). */
  firstId?: number;
  timeoutMs?: number;
}

interface Pending {
  resolve(value: WireValue): void;
  reject(error: unknown): void;
  timer: ReturnType<typeof setTimeout>;
}

/** A decoded map: an object that is neither a list nor bytes. */
export function isRecord(value: unknown): value is Record<string, unknown> {
  return (
    typeof value === "object" && value !== null && !Array.isArray(value) && !(value instanceof Uint8Array)
  );
}

function asError(thrown: unknown): Error {
  return thrown instanceof Error ? thrown : new Error(errorMessage(thrown));
}

export function nextRpcId(id: number): number {
  const next = (id + 1) % (MAX_ID + 1);
  return next === 0 ? 1 : next;
}

export function createWsRpc(send: (bytes: Uint8Array) => void, options: WsRpcOptions = {}): WsRpc {
  const timeoutMs = options.timeoutMs ?? rpcTimeoutMs;
  let nextId = options.firstId ?? 1;
  const pending = new Map<number, Pending>();

  function call(method: string, params?: WireRecord | null): Promise<WireValue> {
    const id = nextId;
    nextId = nextRpcId(nextId);
    return new Promise<WireValue>((resolve, reject) => {
      const timer = setTimeout(() => {
        pending.delete(id);
        reject(new RpcError(`RPC ${method} timed out`, "timeout", 0));
      }, timeoutMs);
      pending.set(id, { resolve, reject, timer });
      try {
        send(encodeWire({ id, r: { [method]: params ?? {} } }));
      } catch (thrown) {
        clearTimeout(timer);
        pending.delete(id);
        reject(asError(thrown));
      }
    });
  }

  function handleFrame(frame: unknown): boolean {
    if (!isRecord(frame) || typeof frame.id !== "number" || !isRecord(frame.r)) return false;
    const id = frame.id;
    const waiting = pending.get(id);
    if (!waiting) {
      logger.error(`ws-rpc: reply for unknown request id ${id}`);
      return true;
    }
    pending.delete(id);
    clearTimeout(waiting.timer);
    const r = frame.r;
    if (Object.hasOwn(r, "ok")) {
      waiting.resolve(r.ok as WireValue);
    } else if (r.err) {
      const err = isRecord(r.err) ? r.err : {};
      const msg = typeof err.msg === "string" && err.msg !== "" ? err.msg : "RPC error";
      const code = typeof err.code === "string" && err.code !== "" ? err.code : "internal";
      waiting.reject(new RpcError(msg, code, statusForErrorCode(code)));
    } else {
      waiting.reject(new RpcError("malformed RPC reply", "internal", 500));
    }
    return true;
  }

  function rejectAll(error: unknown): void {
    const calls = [...pending.values()];
    pending.clear();
    for (const waiting of calls) {
      clearTimeout(waiting.timer);
      waiting.reject(error);
    }
  }

  return { call, handleFrame, rejectAll };
}
