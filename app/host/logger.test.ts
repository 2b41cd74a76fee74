import { afterEach, describe, expect, it, vi } from "vitest";
import { flushHostLogs } from "./hostLogBatch";
import { callerLocation, forwardLoggerToHost, logger } from "./logger";

const original = { ...logger };
afterEach(() => {
  Object.assign(logger, original);
  vi.restoreAllMocks();
});

describe("logger facade", () => {
  it("prints to the console until replaced, trace at debug level", () => {
    const debug = vi.spyOn(console, "debug").mockImplementation(() => {});
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    logger.trace("t");
    logger.error("e");
    expect(debug).toHaveBeenCalledWith("t");
    expect(error).toHaveBeenCalledWith("e");
  });

  it("forwards to the host log at the right levels, ring first for info and above", async () => {
    const events: unknown[] = [];
    const invoke = vi.fn(async (cmd: string, args?: Record<string, unknown>) => {
      for (const r of (args?.records as Record<string, unknown>[] | undefined) ?? [args])
        events.push(["host", cmd, r?.level, r?.message]);
      return null;
    });
    const console_ = vi.spyOn(console, "info");
    forwardLoggerToHost(invoke, (level, args) => events.push(["ring", level, ...args]));
    function namedCaller() {
      logger.info("sync.pushPending: pushing 2 notes");
    }
    namedCaller();
    logger.error("e");
    logger.warn("w");
    logger.debug("d");
    await logger.trace("t");
    // The error takes the info line waiting before it along; debug and trace go a moment later.
    expect(events).toEqual([
      ["ring", "info", "sync.pushPending: pushing 2 notes"],
      ["ring", "error", "e"],
      ["host", "plugin:log|log", 3, "sync.pushPending: pushing 2 notes"],
      ["host", "plugin:log|log", 5, "e"],
      ["ring", "warn", "w"],
      ["host", "plugin:log|log", 4, "w"],
      ["host", "plugin:log|log", 2, "d"],
      ["host", "plugin:log|log", 1, "t"],
    ]);
    expect(invoke).toHaveBeenCalledTimes(3);
    expect(console_).not.toHaveBeenCalled();
    const first = (invoke.mock.calls[0]?.[1]?.records as Record<string, unknown>[])[0]!;
    expect(first.location).toMatch(/^namedCaller@.*logger\.test\.ts:\d+:\d+$/);
    expect(Object.keys(first).sort()).toEqual(["level", "location", "message"]);
    // A warning alone goes as the command's own record.
    expect(Object.keys(invoke.mock.calls[1]?.[1] ?? {}).sort()).toEqual(["level", "location", "message"]);
  });

  it("sends lines in batches: a hundred at once, the rest after a few milliseconds or when flushed", async () => {
    const batches: number[] = [];
    const invoke = vi.fn(async (_cmd: string, args?: Record<string, unknown>) => {
      batches.push((args?.records as unknown[] | undefined)?.length ?? 1);
    });
    forwardLoggerToHost(invoke);
    for (let i = 0; i < 130; i++) void logger.info(`line ${i}`);
    expect(batches).toEqual([100]);
    const last = logger.debug("last");
    flushHostLogs();
    expect(batches).toEqual([100, 31]);
    await last;
    logger.info("alone");
    await vi.waitFor(() => expect(batches).toEqual([100, 31, 1]));
  });

  it("never throws into the caller when the host or the ring fails", async () => {
    forwardLoggerToHost(
      () => Promise.reject(new Error("bridge down")),
      () => {
        throw new Error("ring broken");
      },
    );
    expect(() => logger.error("x")).not.toThrow();
    forwardLoggerToHost(() => {
      throw new Error("sync failure");
    });
    expect(() => logger.debug("x")).not.toThrow();
    await new Promise((r) => setTimeout(r, 0));
  });

  it("reads WebKit-style frames", () => {
    const stack = "callerLocation@app.js:1:2\nsend@app.js:3:4\n@app.js:5:6";
    vi.spyOn(globalThis, "Error").mockImplementation(function () {
      return { stack } as Error;
    } as unknown as ErrorConstructor);
    expect(callerLocation(1)).toBe("send@app.js:3:4");
    expect(callerLocation(2)).toBe("<anonymous>@app.js:5:6");
    expect(callerLocation(7)).toBeUndefined();
  });
});
