// @vitest-environment happy-dom
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import type { Root } from "react-dom/client";
import { act } from "react";
import { beforeEach, describe, expect, it } from "vitest";
import { harnessForFile } from "../../tests/harness";
import { DeviceSettingsFile } from "../stores/device/deviceSettingsFile";
import { RegistryFile } from "../stores/device/registryFile";
import { computeUnseenReleaseNotes } from "../stores/page/releaseNotes";
import { createSettingsStore } from "../stores/page/settingsStore";
import { click, press, uiTestSetup } from "../ui/uiTestSupport";
import { ReleaseNotesPopup } from "./ReleaseNotesPopup";
import { inShell } from "./shellTestSupport";

const host = harnessForFile();
const { render } = uiTestSetup();
const settingsPath = () => path.join(host.current.appDataDir, "device-settings.json");

beforeEach(() => {
  mkdirSync(host.current.appDataDir, { recursive: true });
  writeFileSync(settingsPath(), '{"releaseNotesSeenVersion":"1.0.3"}');
});

/** What a start of the page does: a settings store over the file, the gate, then the popup. */
async function start(): Promise<Root> {
  const deviceSettings = new DeviceSettingsFile();
  const settings = createSettingsStore(deviceSettings);
  await settings.operations.load();
  await computeUnseenReleaseNotes({ settings, deviceSettings, registry: new RegistryFile() });
  return inShell(render, { settings: () => settings }, <ReleaseNotesPopup />);
}

const dialog = () => document.querySelector('[role="dialog"]');
const headings = () =>
  [...dialog()!.querySelectorAll(".release-note > div:first-child")].map((h) => h.textContent);

describe("the release notes popup", () => {
  it.each([
    ["its Close button", () => click([...dialog()!.querySelectorAll("button")].at(-1)!)],
    ["Escape", () => press("Escape")],
    ["a press on the backdrop", () => click(document.querySelector(".ui-overlay")!)],
  ])("shows the unseen notes once; closed by %s, a restart shows nothing", async (_name, close) => {
    const first = await start();
    expect(dialog()!.textContent).toContain("What's New");
    expect(headings()).toEqual(["Version 1.0.5", "Version 1.0.4"]);
    // A press inside the panel keeps it.
    await click(dialog()!.querySelector(".release-note")!);
    expect(dialog()).not.toBeNull();

    await close();
    expect(dialog()).toBeNull();
    await expect
      .poll(() => JSON.parse(readFileSync(settingsPath(), "utf8")) as unknown)
      .toEqual({ releaseNotesSeenVersion: "1.0.5" });

    await act(async () => first.unmount());
    await start();
    expect(dialog()).toBeNull();
  });
});
