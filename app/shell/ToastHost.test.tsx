// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { closeDatabase } from "../db/database";
import { dbHostForFile } from "../db/testHost";
import type { NotesStore } from "../stores/notes/notesStore";
import { storeFixture } from "../stores/notes/notesStoreTestSupport";
import type { ToastRequest } from "../stores/notes/notesStoreTypes";
import { click, uiTestSetup } from "../ui/uiTestSupport";
import { inShell } from "./shellTestSupport";
import { ToastHost } from "./ToastHost";

const host = dbHostForFile();
const { render } = uiTestSetup();
let notes: NotesStore;
let dismissed: string[];

beforeEach(async () => {
  ({ store: notes } = await storeFixture(host));
  // The real store, with the ids the host dismisses recorded on the way.
  dismissed = [];
  const recorded = Object.assign(Object.create(notes) as NotesStore, {
    operations: {
      ...notes.operations,
      dismissToast: (id: string) => (dismissed.push(id), notes.operations.dismissToast(id)),
    },
  });
  await inShell(render, { notes: () => recorded }, <ToastHost />);
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
});
afterEach(async () => {
  vi.useRealTimers();
  await closeDatabase();
});

const show = (request: ToastRequest) => act(() => void notes.operations.showToast(request));
const wait = (ms: number) => act(() => void vi.advanceTimersByTime(ms));
const shown = () => document.body.querySelector('[role="status"]')?.textContent ?? null;

describe("the toast host", () => {
  it.each([
    ["its own time", { message: "Saved", durationMs: 3000 }, 3000],
    ["the default time", { message: "Saved" }, 10000],
  ])("dismisses a toast after %s", async (_name, request, ms) => {
    await show(request);
    await wait(ms - 1);
    expect(shown()).toBe("Saved");
    await wait(1);
    expect(shown()).toBeNull();
    expect(notes.get("toast")).toBeNull();
  });

  it("gives a toast that replaces another its own full time, the first one's timer never firing", async () => {
    await show({ message: "First" });
    const first = notes.get("toast")!.id;
    await wait(8000);
    await show({ message: "Second" });
    await wait(9999);
    expect(shown()).toBe("Second");
    await wait(1);
    expect(shown()).toBeNull();
    await wait(20000);
    expect(dismissed).toEqual([expect.not.stringMatching(first)]);
  });

  it("offers undo only with an action label, and the button runs undo", async () => {
    await show({ message: "Note moved", hasUndo: true });
    expect(document.body.querySelector("button")).toBeNull();

    const undone: string[] = [];
    notes.operations.pushUndo({ description: "move", execute: async () => void undone.push("move") });
    await show({ message: "Note moved", hasUndo: true, actionLabel: "Undo", accent: true });
    const button = document.body.querySelector("button")!;
    expect(button.textContent).toBe("Undo");
    vi.useRealTimers();
    await click(button);
    await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
    expect(undone).toEqual(["move"]);
    expect(shown()).toBeNull();
  });
});
