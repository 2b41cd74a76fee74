// @vitest-environment happy-dom
import { act, useLayoutEffect } from "react";
import { MemoryRouter, useLocation } from "react-router";
import { describe, expect, it, vi } from "vitest";
import { loadDoc } from "../docs/ydoc";
import { invitationsLoaded } from "../stores/features/invitationsOps";
import { DbProvider } from "../state/tarnlet-react";
import { projectRow } from "../stores/features/projectRowSupport";
import { projectsLoaded, readProjectView, selectProject } from "../stores/features/projectsOps";
import { projectsTable } from "../stores/features/projectsTables";
import type { NewNote } from "../stores/notes/notesStoreTypes";
import { click, press, type, uiTestSetup } from "../ui/uiTestSupport";
import { ShellStoresContext } from "./shellStores";
import { Sidebar } from "./Sidebar";
import {
  sampleInvitation,
  sidebarShellStores,
  sidebarStateDb,
  type StandInOptions,
} from "./sidebarTestSupport";

const { render } = uiTestSetup();

const route = { path: "" };
function PathProbe() {
  const { pathname } = useLocation();
  useLayoutEffect(() => {
    route.path = pathname;
  }, [pathname]);
  return null;
}

async function show(options: StandInOptions = {}, names = ["Work", "Home", "<b>x</b> & y"]) {
  const made = sidebarShellStores({ members: { p0: 2 }, ...options });
  const db = sidebarStateDb();
  db.run(projectsLoaded, {
    rows: names.map((name, i) => ({ ...projectRow(`p${i}`, name), created_at: i + 1 })),
    order: [],
  });
  await render(
    <ShellStoresContext.Provider value={made.stores}>
      <DbProvider db={db}>
        <MemoryRouter initialEntries={["/settings"]}>
          <PathProbe />
          <Sidebar />
        </MemoryRouter>
      </DbProvider>
    </ShellStoresContext.Provider>,
  );
  return { ...made, db };
}

const byText = (text: string, root: ParentNode = document) =>
  [...root.querySelectorAll<HTMLElement>("button, [role=menuitem]")].find((b) => b.textContent === text);
const row = (id: string) => document.querySelector<HTMLElement>(`[data-project-id="${id}"]`)!;
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 5)));

async function rightClick(element: Element, x: number, y: number) {
  await act(async () => {
    element.dispatchEvent(
      new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: x, clientY: y }),
    );
  });
  await settle();
}

describe("Sidebar", () => {
  it("loads the three feeds for a pressed project before it is selected and the window moves", async () => {
    const events: string[] = [];
    const { db } = await show({
      load: async (view, filter) => {
        await new Promise((resolve) => setTimeout(resolve, 1));
        events.push(
          `${view} ${JSON.stringify(filter)} ${String(readProjectView(db).selectedProjectId)} ${route.path}`,
        );
      },
    });
    expect(byText("Work")!.getAttribute("aria-current")).toBeNull();
    await click(row("p1"));
    await settle();
    events.push(`after ${String(readProjectView(db).selectedProjectId)} ${route.path}`);
    expect(events).toEqual([
      'notes {"projectId":"p1","archived":false} undefined /settings',
      'todo {"projectId":"p1","isTask":true,"isDone":false,"archived":false} undefined /settings',
      'done {"projectId":"p1","isTask":true,"isDone":true} undefined /settings',
      "after p1 /notes",
    ]);
    expect(row("p1").getAttribute("aria-current")).toBe("page");
  });

  it("draws only the reminders selected while their panel is open", async () => {
    const { ui, db } = await show({ reminderCount: 2 });
    const selected = () =>
      [...document.querySelectorAll('[aria-current="page"]')].map((e) => e.textContent?.replace(/\d+$/, ""));
    await click(byText("Reminders2")!);
    expect([route.path, ui.get("remindersOpen")]).toEqual(["/notes", true]);
    expect(selected()).toEqual(["Reminders"]);
    db.run(selectProject, "p1");
    await settle();
    expect(selected()).toEqual(["Reminders"]);
    await act(async () => ui.operations.closeReminders());
    expect(selected()).toEqual(["Home"]);
    await click(byText("All Notes")!);
    await settle();
    expect(selected()).toEqual(["All Notes"]);
  });

  it("leaves selection and route as they were when a load fails", async () => {
    const failed = vi.fn();
    const { db } = await show({ load: async () => Promise.reject(new Error("disk")) });
    const onRejection = (event: PromiseRejectionEvent) => {
      event.preventDefault();
      failed(event.reason);
    };
    window.addEventListener("unhandledrejection", onRejection);
    process.on("unhandledRejection", failed);
    try {
      await click(byText("Personal")!);
      await settle();
    } finally {
      window.removeEventListener("unhandledrejection", onRejection);
      process.off("unhandledRejection", failed);
    }
    expect(readProjectView(db).selectedProjectId).toBeUndefined();
    expect(route.path).toBe("/settings");
    expect(failed).toHaveBeenCalled();
  });

  it("offers Leave for a project of two members and Delete for one of one, and both leave it", async () => {
    const { db } = await show();
    for (const [id, label] of [
      ["p0", "Leave Project"],
      ["p1", "Delete Project"],
    ] as const) {
      await rightClick(row(id), 40, 100);
      expect(byText(label)).toBeDefined();
      await click(byText(label)!);
      await settle();
      const dialog = document.querySelector<HTMLElement>('[role="dialog"]')!;
      expect(dialog.querySelector("h2")?.textContent).toBe(label);
      await click(byText(label, dialog)!);
      await settle();
      expect(db.read(projectsTable.get(id))?.status).toBe("leaving");
      expect(document.querySelector('[role="dialog"]')).toBeNull();
      expect(route.path).toBe("/notes");
    }
  });

  it("shows a project's name that looks like markup as text, in bold", async () => {
    await show();
    await rightClick(row("p2"), 40, 100);
    await click(byText("Delete Project")!);
    await settle();
    const bold = document.querySelector('[role="dialog"] b')!;
    expect(bold.textContent).toBe("<b>x</b> & y");
    expect(bold.children).toHaveLength(0);
  });

  it("keeps the project menu inside the window", async () => {
    await show();
    Object.assign(window, { innerWidth: 1000, innerHeight: 700 });
    await rightClick(row("p0"), 950, 100);
    const anchor = () => document.querySelector<HTMLElement>("[data-menu-anchor]")!;
    expect([anchor().style.left, anchor().style.top]).toEqual(["860px", "100px"]);
    await press("Escape");
    expect(document.querySelector("[data-menu-anchor]")).toBeNull();
    await rightClick(row("p0"), 30, 690);
    expect([anchor().style.left, anchor().style.top]).toEqual(["30px", "580px"]);
  });

  it("creates a project with its name trimmed, and not from spaces alone", async () => {
    const { db } = await show();
    await click(byText("+ Add Project")!);
    const field = document.querySelector<HTMLInputElement>('[role="dialog"] input')!;
    expect(document.activeElement).toBe(field);
    const create = () => byText("Create") as HTMLButtonElement;
    await type(field, "   ");
    expect(create().disabled).toBe(true);
    await press("Enter");
    expect(document.querySelector('[role="dialog"]')).not.toBeNull();
    await type(field, "  Work  ");
    await click(document.querySelector('[role="radio"][aria-label="green"]')!);
    await press("Enter");
    const created = db.read(projectsTable.all()).find((p) => p.status === "new");
    expect([created?.name, created?.color]).toEqual(["Work", "#22c55e"]);
    expect(document.querySelector('[role="dialog"]')).toBeNull();
  });

  it("shows a verification request only while no invitation waits, and the latest sync error", async () => {
    const { appEvents, db } = await show();
    const toastShown = () => document.body.textContent!.includes("bob@example.com");
    await act(async () => void appEvents.operations.verificationRequested("bob@example.com"));
    expect(toastShown()).toBe(true);
    await act(async () => void db.run(invitationsLoaded, [sampleInvitation]));
    expect(toastShown()).toBe(false);
    await act(async () => void appEvents.operations.verificationRequested("bob@example.com"));
    expect(toastShown()).toBe(false);

    await act(async () => void appEvents.operations.syncError("first failure"));
    await act(async () => void appEvents.operations.syncError("second failure"));
    const alerts = [...document.querySelectorAll('[role="alert"]')].map((a) => a.textContent);
    expect(alerts.join()).toContain("second failure");
    expect(alerts.join()).not.toContain("first failure");
  });

  it("gives a sync error that repeats the shown one its own full 10 s", async () => {
    const { appEvents } = await show();
    const shown = () => document.querySelector('[role="alert"]')?.textContent ?? "";
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      await act(async () => void appEvents.operations.syncError("Sync failed"));
      await act(async () => void vi.advanceTimersByTime(8000));
      await act(async () => void appEvents.operations.syncError("Sync failed"));
      await act(async () => void vi.advanceTimersByTime(9999));
      expect(shown()).toContain("Sync failed");
      await act(async () => void vi.advanceTimersByTime(1));
      expect(shown()).toBe("");
    } finally {
      vi.useRealTimers();
    }
  });

  it("writes five notes dated tomorrow at midnight from the debug menu, which stays open", async () => {
    const notes: NewNote[] = [];
    const { ui } = await show({ createNote: async (note) => void notes.push(note) });
    await act(async () => ui.operations.toggleDebug());
    await click(byText("Debug")!);
    await click(byText("Add next day notes")!);
    await settle();
    const midnight = new Date();
    midnight.setHours(24, 0, 0, 0);
    expect(notes.map((n) => n.createdAt)).toEqual(Array(5).fill(midnight.getTime()));
    const text = loadDoc(notes[0]!.crdt_doc).getXmlFragment("content").toString();
    expect(text).toMatch(/^<paragraph>.+<\/paragraph>$/);
    expect(byText("Reset name")).toBeDefined();
  });
});
