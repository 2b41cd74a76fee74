// The logging bridge against the real host's log command: what each source prints, sends and rings.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { flushHostLogs } from "../../host/hostLogBatch";
import { type InvokeFn, logger } from "../../host/logger";
import { logRing } from "../../host/logRing";
import { harnessForFile } from "../../../tests/harness";
import { installPageLogging } from "./pageLogging";

const host = harnessForFile();

type Method = "log" | "debug" | "info" | "warn" | "error";
type FakeConsole = Record<Method, (...args: unknown[]) => void>;
const fakeConsole = (method: (name: Method, args: unknown[]) => void): FakeConsole => ({
  log: (...args) => method("log", args),
  debug: (...args) => method("debug", args),
  info: (...args) => method("info", args),
  warn: (...args) => method("warn", args),
  error: (...args) => method("error", args),
});
const printed: [Method, unknown[]][] = [];
const pageConsole = fakeConsole((name, args) => printed.push([name, args]));
const page = Object.assign(new EventTarget(), { console: pageConsole });

const sent: { level: number; message: string; location?: string }[] = [];
const pending: Promise<unknown>[] = [];
const recordingInvoke: InvokeFn = (cmd, args) => {
  // Lines come alone or in batches.
  if (cmd === "plugin:log|log") sent.push(...((args?.records ?? [args]) as typeof sent));
  const answer = host.current.invoke(cmd, args);
  pending.push(answer);
  return answer;
};

const facade = { ...logger };
beforeAll(() => installPageLogging(page, recordingInvoke));
afterAll(() => void Object.assign(logger, facade));

const event = (type: string, fields: Record<string, unknown>) =>
  page.dispatchEvent(Object.assign(new Event(type), fields));
const boom = new Error("boom");

describe("page logging bridge", () => {
  it.each<[string, () => unknown, number, boolean, string | null]>([
    ["console.log", () => page.console.log("c-log", 1), 1, true, null],
    ["console.debug", () => page.console.debug("c-debug"), 2, true, null],
    ["console.info", () => page.console.info("c-info", { n: 1 }), 3, true, 'INFO c-info {"n":1}'],
    ["console.warn", () => page.console.warn("c-warn"), 4, true, "WARN c-warn"],
    ["console.error", () => page.console.error("c-error", boom), 5, true, "ERROR c-error Error: boom\n"],
    ["logger.error", () => logger.error("l-error"), 5, false, "ERROR l-error"],
    ["logger.warn", () => logger.warn("l-warn"), 4, false, "WARN l-warn"],
    ["logger.info", () => logger.info("l-info"), 3, false, "INFO l-info"],
    ["logger.debug", () => logger.debug("l-debug"), 2, false, null],
    ["logger.trace", () => logger.trace("l-trace"), 1, false, null],
    [
      "an uncaught exception",
      () => event("error", { error: boom, message: "ignored" }),
      5,
      false,
      "ERROR Uncaught exception: Error: boom\n",
    ],
    [
      "an uncaught exception without an error object",
      () => event("error", { error: null, message: "Script error." }),
      5,
      false,
      "ERROR Uncaught exception: Script error.",
    ],
    [
      "an unhandled rejection",
      () => event("unhandledrejection", { reason: "gone away" }),
      5,
      false,
      "ERROR Unhandled rejection: gone away",
    ],
  ])("%s", async (_name, source, level, prints, ringLine) => {
    const [printedBefore, sentBefore, ringBefore] = [printed.length, sent.length, logRing.lines.length];
    source();
    flushHostLogs();
    await Promise.all(pending);
    expect(printed.length - printedBefore).toBe(prints ? 1 : 0);
    expect(sent.slice(sentBefore).map((r) => r.level)).toEqual([level]);
    const added = logRing.lines.slice(ringBefore).map((l) => l.text);
    if (ringLine === null) expect(added).toEqual([]);
    else expect(added).toEqual([expect.stringMatching(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z /)]);
    if (ringLine !== null) expect(added[0]).toContain(` ${ringLine}`);
  });

  it("sends an object logged to the console as JSON at Trace, which the host's log leaves out", async () => {
    const before = logRing.lines.length;
    page.console.log({ a: 1 });
    flushHostLogs();
    await Promise.all(pending);
    expect(sent.at(-1)).toMatchObject({ level: 1, message: '{"a":1}' });
    expect(printed.at(-1)).toEqual(["log", [{ a: 1 }]]);
    expect(logRing.lines.length).toBe(before);
    // A line sent after it shows that the host's log got that far.
    await logger.warn("after the trace line");
    await vi.waitFor(() => expect(host.current.stderr()).toContain("[WARN] after the trace line\n"));
    expect(host.current.stderr()).not.toContain('{"a":1}');
  });

  it("logger.info rings, reaches the host's log with its caller, prints nothing and returns the sending", async () => {
    const info = vi.spyOn(console, "info");
    const before = [printed.length, logRing.lines.length];
    function pushPending() {
      return logger.info("sync.pushPending: pushing 2 notes");
    }
    const sending = pushPending();
    expect(sending).toBeInstanceOf(Promise);
    await sending;
    // The host's log reaches its standard error on a pipe of its own, after the reply.
    await vi.waitFor(() =>
      expect(host.current.stderr()).toMatch(/\]\[INFO\] sync\.pushPending: pushing 2 notes\n/),
    );
    expect(sent.at(-1)?.location).toMatch(/^pushPending@.*pageLogging\.test\.ts:\d+:\d+$/);
    expect([printed.length, logRing.lines.length]).toEqual([before[0], (before[1] ?? 0) + 1]);
    expect(info).not.toHaveBeenCalled();
    info.mockRestore();
  });

  it("names the console's caller and sends the host's Error record for what nobody caught", async () => {
    function reportFailure() {
      page.console.warn("VerificationToast: failed to load fingerprint");
    }
    reportFailure();
    event("unhandledrejection", { reason: new TypeError("bad state") });
    await Promise.all(pending);
    expect(sent.at(-2)?.location).toMatch(/^reportFailure@.*pageLogging\.test\.ts:\d+:\d+$/);
    expect(sent.at(-1)).toEqual({ level: 5, message: "Unhandled rejection: TypeError: bad state" });
    await vi.waitFor(() =>
      expect(host.current.stderr()).toContain("[ERROR] Unhandled rejection: TypeError: bad state\n"),
    );
    expect(logRing.lines.at(-1)?.text).toContain("ERROR Unhandled rejection: TypeError: bad state\n    at ");
  });

  it("sends the lines still waiting for their batch when the page is left", async () => {
    const before = sent.length;
    logger.info("one line before the reload");
    logger.info("and another");
    expect(sent.length).toBe(before);
    event("pagehide", {});
    expect(sent.slice(before).map((r) => r.message)).toEqual(["one line before the reload", "and another"]);
    await Promise.all(pending);
    await vi.waitFor(() =>
      expect(host.current.stderr()).toMatch(/\[INFO\] one line before the reload\n.*\[INFO\] and another\n/),
    );
  });

  it("never throws into the caller, even when the host and the web view's console fail", () => {
    const throwing = Object.assign(new EventTarget(), {
      console: fakeConsole(() => {
        throw new Error("console gone");
      }),
    });
    installPageLogging(throwing, () => {
      throw new Error("bridge down");
    });
    expect(() => throwing.console.error("x", { y: 1 })).not.toThrow();
    expect(() => throwing.dispatchEvent(Object.assign(new Event("error"), { error: boom }))).not.toThrow();
  });
});
