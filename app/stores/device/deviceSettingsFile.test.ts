import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { beforeEach, describe, expect, it } from "vitest";
import { harnessForFile } from "../../../tests/harness";
import { DeviceSettingsFile } from "./deviceSettingsFile";

const host = harnessForFile();
const file = () => path.join(host.current.appDataDir, "device-settings.json");

beforeEach(() => {
  mkdirSync(host.current.appDataDir, { recursive: true });
  rmSync(file(), { force: true });
});

describe("device settings file", () => {
  it("is empty on a fresh device and not once one preference is written", async () => {
    const settings = new DeviceSettingsFile();
    expect(await settings.isEmpty()).toBe(true);
    expect(await settings.get("theme")).toBeUndefined();
    await settings.set("theme", "dark");
    expect(await settings.isEmpty()).toBe(false);
    expect(readFileSync(file(), "utf8")).toBe('{"theme":"dark"}');
    expect(await new DeviceSettingsFile().get("theme")).toBe("dark");
  });

  it("keeps keys it does not know and writes the sets in call order", async () => {
    writeFileSync(file(), '{"windowLayout":{"w":3},"language":"fi"}');
    const settings = new DeviceSettingsFile();
    await Promise.all([
      settings.set("theme", "light"),
      settings.set("language", "en"),
      settings.set("releaseNotesSeenVersion", "1.0.5"),
    ]);
    expect(readFileSync(file(), "utf8")).toBe(
      '{"windowLayout":{"w":3},"language":"en","theme":"light","releaseNotesSeenVersion":"1.0.5"}',
    );
    expect(await settings.get("windowLayout")).toBeUndefined(); // not a text
  });

  it("reads once per page: a change made on disk later is not seen, and the next set replaces it", async () => {
    const settings = new DeviceSettingsFile();
    expect(await settings.load()).toEqual({});
    writeFileSync(file(), '{"theme":"dark"}');
    expect(await settings.get("theme")).toBeUndefined();
    await settings.set("language", "fi");
    expect(readFileSync(file(), "utf8")).toBe('{"language":"fi"}');
  });

  it("reads a damaged file as empty; a failed write rejects its caller and the next one still runs", async () => {
    writeFileSync(file(), "{theme: dark");
    const settings = new DeviceSettingsFile();
    expect(await settings.isEmpty()).toBe(true);
    rmSync(file());
    mkdirSync(file());
    await expect(settings.set("theme", "dark")).rejects.toThrow(/device-settings\.json/);
    rmSync(file(), { recursive: true });
    await settings.set("language", "en");
    expect(readFileSync(file(), "utf8")).toBe('{"theme":"dark","language":"en"}');
  });
});
