import { hostname } from "node:os";
import { afterEach, describe, expect, it } from "vitest";
import { harnessForFile } from "../../../tests/harness";
import { setTransport, type HostResponse } from "../../host/invoke";
import { getDeviceName } from "./deviceName";

const host = harnessForFile();
const windowLike = globalThis as { window?: unknown };
afterEach(() => {
  setTransport(host.current.transport);
  delete windowLike.window;
});

describe("getDeviceName", () => {
  it("is the host name the host reports", async () => {
    expect(await getDeviceName()).toBe(hostname());
  });

  it.each<[string, HostResponse, string | undefined, string]>([
    ["an empty host name", { kind: "json", value: "" }, "windows", "Pemra Desktop (windows)"],
    ["no host name", { kind: "json", value: null }, "linux", "Pemra Desktop (linux)"],
    ["a failing call", { kind: "error", message: "refused" }, "macos", "Pemra Desktop (macos)"],
    ["a failing call and no platform", { kind: "error", message: "refused" }, undefined, "Pemra Desktop"],
  ])("falls back for %s", async (_, answer, platform, expected) => {
    setTransport({ send: async () => answer });
    windowLike.window = platform ? { __PEMRA_OS__: { platform, version: "1", arch: "x86_64" } } : {};
    expect(await getDeviceName()).toBe(expected);
  });
});
