import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { beforeEach, describe, expect, it } from "vitest";
import { harnessForFile } from "../../../tests/harness";
import { DeviceSettingsFile } from "../device/deviceSettingsFile";
import { RegistryFile, recordAccountLogin } from "../device/registryFile";
import {
  computeUnseenReleaseNotes,
  getUnseenReleaseNotes,
  hasUnseenReleaseNotes,
  markReleaseNotesSeen,
  releaseNotesUpTo,
} from "./releaseNotes";
import { createSettingsStore } from "./settingsStore";

const host = harnessForFile();
const settingsPath = () => path.join(host.current.appDataDir, "device-settings.json");

beforeEach(() => {
  mkdirSync(host.current.appDataDir, { recursive: true });
  for (const name of ["device-settings.json", "registry.json"])
    rmSync(path.join(host.current.appDataDir, name), { force: true });
});

async function gate(settingsText?: string, withAccount = false) {
  if (settingsText !== undefined) writeFileSync(settingsPath(), settingsText);
  const registry = new RegistryFile();
  if (withAccount) await recordAccountLogin(registry, { user_id: "u1", email: "a@b.c" });
  const deviceSettings = new DeviceSettingsFile();
  const settings = createSettingsStore(deviceSettings);
  await settings.operations.load();
  await computeUnseenReleaseNotes({ settings, deviceSettings, registry });
  return { settings, versions: getUnseenReleaseNotes().map((n) => n.version) };
}

const upTo105 = ["1.0.5", "1.0.4", "1.0.3", "1.0.2", "1.0.1", "1.0.0"];

describe("release notes", () => {
  it("lists the entries up to a version, newest first", () => {
    expect(releaseNotesUpTo("1.0.5").map((n) => n.version)).toEqual(upTo105);
    expect(releaseNotesUpTo("1.0.0")).toEqual([{ version: "1.0.0", items: ["Public release!"] }]);
    expect(releaseNotesUpTo("2.0").map((n) => n.version)[0]).toBe("1.0.6");
  });

  it("marks this version seen on a fresh device and shows nothing", async () => {
    const { settings, versions } = await gate();
    expect(versions).toEqual([]);
    expect(hasUnseenReleaseNotes()).toBe(false);
    expect(settings.get("state").releaseNotesSeenVersion).toBe("1.0.5");
    expect(JSON.parse(readFileSync(settingsPath(), "utf8"))).toEqual({ releaseNotesSeenVersion: "1.0.5" });
  });

  it.each([
    ["seen 1.0.3", '{"releaseNotesSeenVersion":"1.0.3"}', false, ["1.0.5", "1.0.4"]],
    ["seen 1.0.5", '{"releaseNotesSeenVersion":"1.0.5"}', false, []],
    ["a settings file without a seen version", '{"theme":"dark"}', false, upTo105],
    ["a recorded account", undefined, true, upTo105],
  ])("with %s shows %j", async (_, text, withAccount, expected) => {
    const { settings, versions } = await gate(text, withAccount);
    expect(versions).toEqual(expected);
    expect(hasUnseenReleaseNotes()).toBe(expected.length > 0);
    // Only the fresh device is marked by the gate itself.
    if (text === undefined) expect(settings.get("state").releaseNotesSeenVersion).toBe("");

    await markReleaseNotesSeen(settings);
    expect(getUnseenReleaseNotes()).toEqual([]);
    expect(settings.get("state").releaseNotesSeenVersion).toBe("1.0.5");
  });

  it("stops without the settings store or either file, writing nothing", async () => {
    await gate('{"releaseNotesSeenVersion":"1.0.3"}');
    expect(hasUnseenReleaseNotes()).toBe(true);
    rmSync(settingsPath());
    await computeUnseenReleaseNotes({
      deviceSettings: new DeviceSettingsFile(),
      registry: new RegistryFile(),
    });
    expect(getUnseenReleaseNotes()).toEqual([]);
    expect(existsSync(settingsPath())).toBe(false);
  });
});
