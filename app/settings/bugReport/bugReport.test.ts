import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { OsInfo } from "../../host/os-info";

// A fresh module per test: a fresh, empty log ring.
let report: typeof import("./bugReport");
let ring: typeof import("../../host/logRing");
beforeEach(async () => {
  vi.resetModules();
  report = await import("./bugReport");
  ring = await import("../../host/logRing");
});
afterEach(() => vi.unstubAllGlobals());

const diagnostics = { platform: "linux", osVersion: "12", device: "x86_64" };
const input = {
  description: "  \n The sidebar flickers.\t ",
  includeLog: true,
  appVersion: "1.0.5",
  diagnostics,
  screenshots: [Uint8Array.of(1, 2), Uint8Array.of(3)],
};

describe("bug report", () => {
  it("carries the trimmed description, the diagnostics and the screenshots, fields in order", () => {
    const built = report.buildBugReport(input);
    expect(Object.keys(built)).toEqual([
      "description",
      "app_version",
      "platform",
      "os_version",
      "device",
      "log",
      "screenshots",
    ]);
    expect(built).toEqual({
      description: "The sidebar flickers.",
      app_version: "1.0.5",
      platform: "linux",
      os_version: "12",
      device: "x86_64",
      log: null, // the ring is empty
      screenshots: input.screenshots,
    });
  });

  it("includes the ring's text at the moment it is built, and only when asked", () => {
    ring.appendLogLine("info", ["first"]);
    expect(report.buildBugReport(input).log).toMatch(/ INFO first$/);
    expect(report.buildBugReport({ ...input, includeLog: false }).log).toBeNull();
  });

  it.each<[string, OsInfo | undefined, string]>([
    [
      "freebsd",
      { platform: "freebsd", version: "14", arch: "amd64" },
      "Bug reports don't support the freebsd platform",
    ],
    ["no host values", undefined, "Bug reports don't support the unknown platform"],
  ])("diagnostics refuse %s", (_name, info, message) => {
    vi.stubGlobal("window", { __PEMRA_OS__: info });
    expect(() => report.bugReportDiagnostics()).toThrow(message);
  });

  it("reads the diagnostics from the host's values", () => {
    vi.stubGlobal("window", { __PEMRA_OS__: { platform: "linux", version: "6.1.0", arch: "x86_64" } });
    expect(report.bugReportDiagnostics()).toEqual({
      platform: "linux",
      osVersion: "6.1.0",
      device: "x86_64",
    });
  });
});
