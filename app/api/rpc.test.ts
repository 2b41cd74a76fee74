import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { HttpError, RpcError } from "./errors";
import { logger } from "../host/logger";
import { createWsRpc, type WsRpcOptions } from "./rpc";
import { decodeWire, type WireRecord } from "./wire";

function setup(options?: WsRpcOptions) {
  const sent: WireRecord[] = [];
  const rpc = createWsRpc((bytes) => void sent.push(decodeWire(bytes) as WireRecord), options);
  const lastId = () => sent[sent.length - 1]?.id as number;
  return { rpc, sent, lastId };
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("WsRpc", () => {
  it("sends the request frame with the parameters, or the empty record", async () => {
    const bytes: Uint8Array[] = [];
    const rpc = createWsRpc((b) => void bytes.push(b));
    void rpc.call("ping");
    void rpc.call("sync.pull", { since: 0 });
    void rpc.call("x", null);
    expect(Buffer.from(bytes[0]!).toString("hex")).toBe("b90002626964016172b900016470696e67b90000");
    expect(decodeWire(bytes[1]!)).toEqual({ id: 2, r: { "sync.pull": { since: 0 } } });
    expect(decodeWire(bytes[2]!)).toEqual({ id: 3, r: { x: {} } });
  });

  const replies: [string, unknown, { value?: unknown; error?: [string, string, number] }][] = [
    ["ok null", { ok: null }, { value: null }],
    ["ok undefined", { ok: undefined }, { value: undefined }],
    ["ok record", { ok: { server_clock: 7 } }, { value: { server_clock: 7 } }],
    ["not_found", { err: { code: "not_found", msg: "no note" } }, { error: ["no note", "not_found", 404] }],
    [
      "quota_exceeded",
      { err: { code: "quota_exceeded", msg: "full" } },
      { error: ["full", "quota_exceeded", 429] },
    ],
    ["unknown code", { err: { code: "teapot", msg: "m" } }, { error: ["m", "teapot", 500] }],
    [
      "code shaped like a prototype member",
      { err: { code: "constructor" } },
      { error: ["RPC error", "constructor", 500] },
    ],
    ["no code, no message", { err: { other: 1 } }, { error: ["RPC error", "internal", 500] }],
    ["err null", { err: null }, { error: ["malformed RPC reply", "internal", 500] }],
    ["err empty text", { err: "" }, { error: ["malformed RPC reply", "internal", 500] }],
    ["neither", {}, { error: ["malformed RPC reply", "internal", 500] }],
  ];
  it.each(replies)("reply %s", async (_name, r, want) => {
    const { rpc, lastId } = setup();
    const p = rpc.call("m", {});
    expect(rpc.handleFrame({ id: lastId(), r })).toBe(true);
    if (want.error) {
      const err = await p.catch((e: unknown) => e);
      expect(err).toBeInstanceOf(RpcError);
      const e = err as RpcError;
      expect([e.message, e.code, e.status, e.name]).toEqual([...want.error, "RpcError"]);
    } else {
      await expect(p).resolves.toEqual(want.value);
    }
    expect(vi.getTimerCount()).toBe(0);
  });

  it("leaves frames that are not replies to the caller", () => {
    const { rpc } = setup();
    const p = rpc.call("m");
    for (const frame of [
      { type: "sync", server_clock: 42 },
      { id: "1", r: { ok: 1 } },
      { id: 1, r: null },
      { id: 1, r: [1] },
      [1, 2],
      null,
      "x",
    ]) {
      expect(rpc.handleFrame(frame)).toBe(false);
    }
    expect(rpc.handleFrame({ id: 1, r: { ok: 5 } })).toBe(true);
    return expect(p).resolves.toBe(5);
  });

  it("matches replies by id in any order", async () => {
    const { rpc } = setup();
    const a = rpc.call("a");
    const b = rpc.call("b");
    rpc.handleFrame({ id: 2, r: { ok: "b" } });
    rpc.handleFrame({ id: 1, r: { ok: "a" } });
    expect(await Promise.all([a, b])).toEqual(["a", "b"]);
  });

  it("times out after 30 s, and a late reply is logged once and dropped", async () => {
    const errorLog = vi.spyOn(logger, "error").mockImplementation(() => {});
    const { rpc, lastId } = setup();
    const p = rpc.call("sync.push", {});
    const outcome = p.catch((e: unknown) => e);
    vi.advanceTimersByTime(29_999);
    expect(rpc.handleFrame({ type: "sync" })).toBe(false);
    vi.advanceTimersByTime(1);
    const err = (await outcome) as RpcError;
    expect(err).toBeInstanceOf(RpcError);
    expect([err.message, err.code, err.status]).toEqual(["RPC sync.push timed out", "timeout", 0]);
    expect(err).not.toBeInstanceOf(HttpError);
    expect(rpc.handleFrame({ id: lastId(), r: { ok: 1 } })).toBe(true);
    expect(errorLog.mock.calls).toEqual([[`ws-rpc: reply for unknown request id ${lastId()}`]]);
  });

  it("wraps its numbering after 4294967295 to 1, never 0", () => {
    const { rpc, sent } = setup({ firstId: 4294967294 });
    for (let i = 0; i < 3; i++) void rpc.call("ping").catch(() => {});
    expect(sent.map((f) => f.id)).toEqual([4294967294, 4294967295, 1]);
    rpc.rejectAll(new Error("done"));
  });

  it("fails at once with the send function's error and stops its timer", async () => {
    const thrown = new Error("socket gone");
    const rpc = createWsRpc(() => {
      throw thrown;
    });
    await expect(rpc.call("a")).rejects.toBe(thrown);
    const rpc2 = createWsRpc(() => {
      throw "not open";
    });
    await expect(rpc2.call("a")).rejects.toThrow(new Error("not open"));
    expect(vi.getTimerCount()).toBe(0);
  });

  it("rejectAll fails every pending call with the same error", async () => {
    const errorLog = vi.spyOn(logger, "error").mockImplementation(() => {});
    const { rpc } = setup();
    const calls = [rpc.call("a"), rpc.call("b"), rpc.call("c")].map((p) => p.catch((e: unknown) => e));
    const closed = new Error("WebSocket closed");
    rpc.rejectAll(closed);
    expect(await Promise.all(calls)).toEqual([closed, closed, closed]);
    for (const e of await Promise.all(calls)) expect(e).toBe(closed);
    expect(vi.getTimerCount()).toBe(0);
    expect(rpc.handleFrame({ id: 2, r: { ok: 1 } })).toBe(true);
    expect(errorLog.mock.calls).toEqual([["ws-rpc: reply for unknown request id 2"]]);
  });
});
