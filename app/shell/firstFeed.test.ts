import { describe, expect, it } from "vitest";

import { stateDb } from "../stores/stateDb";
import { initialReconcileProgress } from "../stores/syncStore";
import { loadFirstFeed } from "./firstFeed";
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

describe("reading the first screen's feed before it is drawn", () => {
  it.each([
    ["", true, "done", "notes", true, [["notes", { archived: false }]]],
    ["#/notes", true, "done", "todo", true, [["todo", { isTask: true, isDone: false, archived: false }]]],
    ["#/notes", true, "done", "search", true, [["notes", { archived: false }]]],
    ["#/settings", true, "done", "notes", false, []],
    ["", false, "idle", "notes", false, []],
    ["#/nowhere", true, "projects", "notes", false, []],
  ] as [string, boolean, string, string, boolean, Loads][])(
    "hash %j, logged in %s, reconcile %s, tab %s: reports itself %s",
    async (hash, loggedIn, phase, tab, reports, expected) => {
      const loads: Loads = [];
      expect(await loadFirstFeed(stores(loggedIn, phase, tab, loads), stateDb, hash)).toBe(reports);
      expect(loads).toEqual(expected);
    },
  );
});
