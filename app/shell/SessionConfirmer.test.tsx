// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { closeDatabase } from "../db/database";
import { dbHostForFile } from "../db/testHost";
import { storeFixture } from "../stores/notes/notesStoreTestSupport";
import { storeNotInitializedText } from "../stores/session/sessionState";
import { uiTestSetup } from "../ui/uiTestSupport";
import { SessionConfirmer } from "./SessionConfirmer";
import { inShell } from "./shellTestSupport";

const host = dbHostForFile();
const { render } = uiTestSetup();

let visibility: DocumentVisibilityState = "visible";
beforeEach(() => {
  visibility = "visible";
  vi.spyOn(document, "visibilityState", "get").mockImplementation(() => visibility);
});
afterEach(async () => {
  vi.restoreAllMocks();
  await closeDatabase();
});

const onWindow = (type: "focus" | "blur") => act(() => void window.dispatchEvent(new Event(type)));
const turn = (state: DocumentVisibilityState) =>
  act(() => {
    visibility = state;
    document.dispatchEvent(new Event("visibilitychange"));
  });

describe("the session check on return to the front", () => {
  it("waits while the page is hidden, and checks once when the window comes back", async () => {
    const { store } = await storeFixture(host);
    let checks = 0;
    store.onExecution("confirmSession", () => void checks++);
    await inShell(render, { notes: () => store }, <SessionConfirmer />);

    // Minimised: the page is hidden and focus does nothing.
    await onWindow("blur");
    await turn("hidden");
    await onWindow("focus");
    expect(checks).toBe(0);
    // Restored: turning visible checks; the focus of the same return adds nothing.
    await turn("visible");
    await onWindow("focus");
    expect(checks).toBe(1);
    // Another window had the focus in between: a new return, a new check.
    await onWindow("blur");
    await onWindow("focus");
    expect(checks).toBe(2);
  });

  it("with no notes store at that moment does nothing, and throws nothing", async () => {
    const errors: unknown[] = [];
    const record = (event: ErrorEvent) => void errors.push(event.error);
    window.addEventListener("error", record);
    vi.spyOn(console, "error").mockImplementation((...args) => void errors.push(args));
    const notes = () => {
      throw new Error(storeNotInitializedText);
    };
    await inShell(render, { notes }, <SessionConfirmer />);
    await turn("hidden");
    await turn("visible");
    await onWindow("blur");
    await onWindow("focus");
    window.removeEventListener("error", record);
    expect(errors).toEqual([]);
  });
});
