import { afterEach, describe, expect, it, vi } from "vitest";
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
      events.push(["host", cmd, args?.level, args?.message]);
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
    logger.trace("t");
    expect(events).toEqual([
      ["ring", "info", "sync.pushPending: pushing 2 notes"],
      ["host", "plugin:log|log", 3, "sync.pushPending: pushing 2 notes"],
      ["ring", "error", "e"],
      ["host", "plugin:log|log", 5, "e"],
      ["ring", "warn", "w"],
      ["host", "plugin:log|log", 4, "w"],
      ["host", "plugin:log|log", 2, "d"],
      ["host", "plugin:log|log", 1, "t"],
    ]);
    expect(console_).not.toHaveBeenCalled();
    const location = invoke.mock.calls[0]?.[1]?.location as string;
    expect(location).toMatch(/^namedCaller@.*logger\.test\.ts:\d+:\d+$/);
    expect(Object.keys(invoke.mock.calls[0]?.[1] ?? {}).sort()).toEqual(["level", "location", "message"]);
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
