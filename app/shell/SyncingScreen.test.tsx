// @vitest-environment happy-dom
import { act } from "react";
import { MemoryRouter, Route, Routes, useLocation, useNavigationType } from "react-router";
import { describe, expect, it } from "vitest";
import { createSyncStore } from "../sync/syncStore";
import { uiTestSetup } from "../ui/uiTestSupport";
import type { ShellStores } from "./shellStores";
import { ShellStoresContext } from "./shellStores";
import { SyncingScreen } from "./SyncingScreen";

const { render } = uiTestSetup();

function Where() {
  const location = useLocation();
  const how = useNavigationType();
  return <output data-testid="where">{`${location.pathname} ${how}`}</output>;
}

async function show(setUp: (sync: ReturnType<typeof createSyncStore>) => void) {
  const sync = createSyncStore();
  setUp(sync);
  const stores = { sync: () => sync } as Partial<ShellStores> as ShellStores;
  await render(
    <ShellStoresContext.Provider value={stores}>
      <MemoryRouter initialEntries={["/login", "/syncing"]} initialIndex={1}>
        <Routes>
          <Route path="/syncing" element={<SyncingScreen />} />
          <Route path="*" element={null} />
        </Routes>
        <Where />
      </MemoryRouter>
    </ShellStoresContext.Provider>,
  );
  return sync;
}

const text = () => document.querySelector("p")?.textContent;
const bar = () => document.querySelector<HTMLElement>('[role="progressbar"]');
const where = () => document.querySelector('[data-testid="where"]')?.textContent;

describe("the first-sync screen", () => {
  it.each([
    ["before any phase", () => undefined, "Preparing...", null],
    ["projects", (s) => s.operations.setReconcilePhase("projects"), "Syncing projects...", null],
    [
      "notes, 40 of 200",
      (s) => {
        s.operations.setReconcilePhase("notes");
        s.operations.setNotesProgress({ hydrated: 40, total: 200 });
      },
      "Syncing notes... 40 / 200",
      "20",
    ],
    ["notes with no total", (s) => s.operations.setReconcilePhase("notes"), "Checking for updates...", null],
  ] as [string, (s: ReturnType<typeof createSyncStore>) => void, string, string | null][])(
    "%s: %s",
    async (_name, setUp, shown, percent) => {
      await show(setUp);
      expect(text()).toBe(shown);
      expect(bar()?.getAttribute("aria-valuenow") ?? null).toBe(percent);
      expect(where()).toBe("/syncing POP");
    },
  );

  it("moves on to the notes in place of itself once the reconcile is complete", async () => {
    const sync = await show((s) => s.operations.setReconcilePhase("notes"));
    await act(async () => sync.operations.setReconcilePhase("done"));
    expect(where()).toBe("/notes REPLACE");
  });
});
