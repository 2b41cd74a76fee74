// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { closeDatabase } from "../db/database";
import { dbHostForFile } from "../db/testHost";
import { createAppEventsStore } from "../sync/appEvents";
import { storeFixture } from "../stores/notes/notesStoreTestSupport";
import type { DeviceSettingsFile } from "../stores/device/deviceSettingsFile";
import { createSettingsStore } from "../stores/page/settingsStore";
import { createSyncStore, type ReconcilePhase } from "../sync/syncStore";
import { createUiStore } from "../stores/page/uiStore";
import { uiTestSetup } from "../ui/uiTestSupport";
import { App } from "./App";
import type { ShellStores } from "./shellStores";
import { ShellStoresContext } from "./shellStores";
import { SignInContext, type SignInFlows } from "./signInContext";
import { notesScreenParts } from "../notes/screen/notesScreenTestSupport";

const host = dbHostForFile();
const { render } = uiTestSetup();
afterEach(() => closeDatabase());

interface Start {
  loggedIn: boolean;
  /** Phases the sync store went through, in order. */
  phases?: ReconcilePhase[];
  ready?: boolean;
  /** The address's fragment at start. */
  at?: string;
}

async function mount({ loggedIn, phases = [], ready = true, at = "" }: Start) {
  history.replaceState(null, "", `/index.html${at}`);
  const fixture = await storeFixture(host);
  const notes = fixture.store;
  notes.operations.setLoggedIn(loggedIn);
  const sync = createSyncStore();
  for (const phase of phases) sync.operations.setReconcilePhase(phase);
  const appEvents = createAppEventsStore();
  appEvents.operations.setStoreReady(ready);
  const ui = createUiStore();
  // The settings screen reads the preferences: a settings file that holds none.
  const settings = createSettingsStore({
    get: async () => undefined,
    set: async () => undefined,
  } as unknown as DeviceSettingsFile);
  await settings.operations.load();
  // The sidebar of the notes and settings screens reads stand-ins and a state database of its own;
  // the notes screen feeds over the notes store's database.
  const screen = notesScreenParts(fixture);
  const sidebar = screen.stores.sidebar;
  const stores = {
    appEvents,
    sync: () => sync,
    notes: () => notes,
    ui: () => ui,
    settings: () => settings,
    sidebar,
  } as Partial<ShellStores>;
  await render(
    screen.provide(
      <ShellStoresContext.Provider value={stores as ShellStores}>
        <SignInContext.Provider value={{} as SignInFlows}>
          <App />
        </SignInContext.Provider>
      </ShellStoresContext.Provider>,
    ),
  );
  return { appEvents, sync, notes };
}

describe("the first screen", () => {
  it.each([
    ["logged out", { loggedIn: false, phases: ["projects"] }, "#/login"],
    ["logged in with a pending reconcile", { loggedIn: true, phases: ["projects"] }, "#/syncing"],
    [
      "logged in, reconciling again after a complete one",
      { loggedIn: true, phases: ["done", "notes"] },
      "#/notes",
    ],
    ["logged in after the phase reached done", { loggedIn: true, phases: ["projects", "done"] }, "#/notes"],
    ["logged in with nothing to reconcile", { loggedIn: true }, "#/notes"],
    ["logged in on an unknown path", { loggedIn: true, at: "#/nowhere" }, "#/notes"],
  ] as [string, Start, string][])("%s: %s", async (_name, start, route) => {
    const before = history.length;
    await mount(start);
    expect(location.hash).toBe(route);
    // The fallback replaces the start address: going back does not land on it again.
    expect(history.length).toBe(before);
  });

  it("waits behind the spinner until the stores are ready, then routes", async () => {
    const { appEvents } = await mount({ loggedIn: true, ready: false });
    expect(document.querySelector(".ui-spinner")).not.toBeNull();
    expect(location.hash).toBe("");
    await act(async () => appEvents.operations.setStoreReady(true));
    expect(document.querySelector(".ui-spinner")).toBeNull();
    expect(location.hash).toBe("#/notes");
  });

  it("a logout on the settings screen replaces it by the sign-in screen", async () => {
    const { appEvents, notes } = await mount({ loggedIn: true, at: "#/notes" });
    await act(async () => {
      history.pushState(null, "", "#/settings");
      window.dispatchEvent(new PopStateEvent("popstate"));
    });
    expect(location.hash).toBe("#/settings");
    const length = history.length;
    await act(async () => {
      notes.operations.setLoggedIn(false);
      await appEvents.operations.loggedOut();
    });
    expect(location.hash).toBe("#/login");
    expect(history.length).toBe(length);
  });
});

describe("the notes screen in the frame", () => {
  it("shows the connection indicator in its header while not online, between the tabs and the menu", async () => {
    const { sync } = await mount({ loggedIn: true, at: "#/notes" });
    expect(document.querySelector(".notes-header .shell-connection-button")).toBeNull();
    await act(async () => sync.operations.setConnection("offline"));
    const header = document.querySelector(".notes-header")!;
    const dot = header.querySelector(".shell-connection-button");
    expect(dot).not.toBeNull();
    expect(dot!.nextElementSibling?.classList.contains("notes-filter-button")).toBe(true);
  });
});
