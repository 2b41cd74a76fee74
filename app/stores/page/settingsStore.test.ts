import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { beforeEach, describe, expect, it } from "vitest";
import { harnessForFile } from "../../../tests/harness";
import { DeviceSettingsFile } from "../device/deviceSettingsFile";
import { createSettingsStore, initialSettings } from "./settingsStore";

const host = harnessForFile();
const file = () => path.join(host.current.appDataDir, "device-settings.json");

beforeEach(() => {
  mkdirSync(host.current.appDataDir, { recursive: true });
  rmSync(file(), { force: true, recursive: true });
});

describe("settings store", () => {
  it.each([
    [
      "valid values",
      '{"theme":"dark","language":"fi","releaseNotesSeenVersion":"1.0.5"}',
      "dark",
      "fi",
      "1.0.5",
    ],
    [
      "unknown values",
      '{"theme":"blue","language":"de","releaseNotesSeenVersion":7}',
      "system",
      "system",
      "",
    ],
    ["missing keys", '{"other":"x"}', "system", "system", ""],
    ["a damaged file", "{theme", "system", "system", ""],
  ])("reads %s", async (_, text, themePref, langPref, releaseNotesSeenVersion) => {
    writeFileSync(file(), text);
    const store = createSettingsStore(new DeviceSettingsFile());
    await store.operations.load();
    expect(store.get("state")).toEqual({ themePref, langPref, releaseNotesSeenVersion });
  });

  it("writes the file before the state, and a failed write leaves the state as it was", async () => {
    const store = createSettingsStore(new DeviceSettingsFile());
    await store.operations.load();
    const seen: string[] = [];
    store.subscribe("state", ({ data }) => seen.push(`${data.themePref}:${readFileSync(file(), "utf8")}`));
    await store.operations.setThemePref("light");
    expect(seen).toEqual(['light:{"theme":"light"}']);

    rmSync(file());
    mkdirSync(file());
    const failed = store.operations.setLangPref("fi");
    await expect(failed.promise).rejects.toThrow(/device-settings\.json/);
    expect(store.get("state")).toEqual({ ...initialSettings, themePref: "light" });

    rmSync(file(), { recursive: true });
    await store.operations.setReleaseNotesSeenVersion("1.0.6");
    expect(store.get("state").releaseNotesSeenVersion).toBe("1.0.6");
  });
});
