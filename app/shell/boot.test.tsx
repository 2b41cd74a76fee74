// @vitest-environment happy-dom
import { act } from "react";
import type { Root } from "react-dom/client";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { harnessForFile } from "../../tests/harness";
import { logger } from "../host/logger";
import { setTransport } from "../host/invoke";
import { createDb } from "../state/tarnlet";
import { createAppEventsStore } from "../sync/appEvents";
import { DeviceSettingsFile } from "../stores/device/deviceSettingsFile";
import { createSettingsStore } from "../stores/page/settingsStore";
import { familyList, sansFamily } from "../ui/fonts";
import { setUpI18n } from "../ui/i18n";
import { bootApp } from "./boot";
import type { ShellStores } from "./shellStores";
import type { SignInFlows } from "./signInContext";

const host = harnessForFile();
const sent: { cmd: string; args: unknown; mounted: boolean }[] = [];
let container: HTMLElement;

beforeAll(async () => {
  await setUpI18n("en");
  const inner = host.current.transport;
  setTransport({
    send(request) {
      const args: unknown = request.json ? JSON.parse(request.json) : undefined;
      sent.push({ cmd: request.cmd, args, mounted: container.hasChildNodes() });
      return inner.send(request);
    },
  });
});

let root: Root | undefined;
beforeEach(() => {
  sent.length = 0;
  localStorage.clear();
  container = document.createElement("div");
  document.body.append(container);
});
afterEach(async () => {
  if (root) await act(async () => root!.unmount());
  root = undefined;
  container.remove();
  vi.restoreAllMocks();
});

/** The stores a first `initStore` leaves behind, up to the ready flag, which stays down. */
function pageStores() {
  const settings = createSettingsStore(new DeviceSettingsFile());
  const stores = { appEvents: createAppEventsStore(), settings: () => settings } as Partial<ShellStores>;
  const initStore = async () => {
    await settings.operations.load();
  };
  return { stores: stores as ShellStores, initStore };
}

async function boot(initStore: () => Promise<unknown>, stores: ShellStores) {
  await act(async () => {
    root = await bootApp({
      initStore,
      stateDb: createDb({ features: {} }),
      stores,
      // The gate never opens here, so no screen calls a flow.
      signIn: {} as SignInFlows,
      accountRepo: () => null,
      container,
    });
  });
}

const zoomCommands = () => sent.filter((s) => s.cmd === "plugin:webview|set_webview_zoom");

describe("the boot", () => {
  it("applies the stored zoom before the app mounts; a refused zoom is logged and the app renders", async () => {
    localStorage.setItem("qira:zoom", "1.25");
    const errors = vi.spyOn(logger, "error");
    const { stores, initStore } = pageStores();
    await boot(initStore, stores);
    expect(zoomCommands()).toEqual([
      { cmd: "plugin:webview|set_webview_zoom", args: { label: "main", value: 1.25 }, mounted: false },
    ]);
    // The harness has no web view, so the host refuses the command.
    expect(errors.mock.calls.map(([m]) => m)).toEqual([expect.stringMatching(/^Failed to apply zoom: .+/)]);
    expect(root).toBeDefined();
    expect(container.querySelector('[role="status"]')).not.toBeNull();
    expect(document.documentElement.style.getPropertyValue("--font-mono")).toContain("monospace");
  });

  it.each([
    ["an invalid stored zoom", "abc", 1],
    ["a zoom out of range", "3", 1],
  ])("%s applies %s", async (_name, stored, value) => {
    localStorage.setItem("qira:zoom", stored);
    vi.spyOn(logger, "error");
    const { stores, initStore } = pageStores();
    await boot(initStore, stores);
    expect(zoomCommands().map((c) => c.args)).toEqual([{ label: "main", value }]);
  });

  it("draws the text with the family list the last start kept", async () => {
    const kept = { families: familyList(sansFamily), present: "sans-serif" };
    localStorage.setItem("qira:font-families", JSON.stringify(kept));
    vi.spyOn(logger, "error");
    const { stores, initStore } = pageStores();
    await boot(initStore, stores);
    const rootStyle = document.documentElement.style;
    expect([rootStyle.getPropertyValue("--font-body"), rootStyle.getPropertyValue("--font-heading")]).toEqual(
      ["sans-serif", "sans-serif"],
    );
  });

  it("a failing initStore logs one line, renders nothing and applies no zoom", async () => {
    const errors = vi.spyOn(logger, "error");
    const { stores } = pageStores();
    await boot(async () => {
      throw new Error("registry unreadable");
    }, stores);
    expect(errors.mock.calls).toEqual([["Failed to initialize store: registry unreadable"]]);
    expect(root).toBeUndefined();
    expect(container.hasChildNodes()).toBe(false);
    expect(zoomCommands()).toEqual([]);
  });
});
