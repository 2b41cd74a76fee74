import { describe, expect, it } from "vitest";

import { stateDb } from "../stores/features/stateDb";
import { initialReconcileProgress } from "../sync/syncStore";
import { prepareFirstScreen } from "./firstFeed";
import type { ShellStores } from "./shellStores";

type Loads = [string, unknown][];

function stores(loggedIn: boolean, phase: string, notesTab: string, loads: Loads): ShellStores {
  const get = (values: Record<string, unknown>) => ({ get: (key: string) => values[key] });
  return {
    notes: () => get({ isLoggedIn: loggedIn }),
    sync: () => get({ reconcile: { ...initialReconcileProgress, phase } }),
    ui: () => get({ notesTab }),
    sidebar: {
      feed: (view: string) => ({
        operations: {
          load: (filter: unknown) => (loads.push([view, filter]), { promise: Promise.resolve() }),
        },
      }),
    },
  } as unknown as ShellStores;
}

describe("settling the first screen before it is drawn", () => {
  // The address, the session, the tab; then the address it settles on, and the feeds loaded.
  it.each([
    ["", true, "done", "notes", "#/notes", [["notes", { archived: false }]]],
    [
      "#/notes",
      true,
      "done",
      "todo",
      "#/notes",
      [["todo", { isTask: true, isDone: false, archived: false }]],
    ],
    ["#/notes", true, "done", "search", "#/notes", [["notes", { archived: false }]]],
    ["#/settings", true, "done", "notes", "#/settings", []],
    ["", false, "idle", "notes", "#/login", []],
    ["#/nowhere", true, "projects", "notes", "#/syncing", []],
  ] as [string, boolean, string, string, string, Loads][])(
    "address %j, logged in %s, reconcile %s, tab %s: opens %j",
    async (hash, loggedIn, phase, tab, opened, expected) => {
      const loads: Loads = [];
      const address = { hash, replace: (next: string) => void (address.hash = next) };
      const reports = await prepareFirstScreen(stores(loggedIn, phase, tab, loads), stateDb, address);
      expect([address.hash, loads, reports]).toEqual([opened, expected, opened === "#/notes"]);
    },
  );
});
