// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import * as Y from "yjs";
import type { ComposeAttachment } from "../files/composeAttachment";
import { createUiStore } from "./uiStore";
import { nextZoom, normaliseZoom, previousZoom, readStoredZoom } from "../device/zoom";

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

const attachment = (n: number): ComposeAttachment => ({
  name: `a${n}.png`,
  mimeType: "image/png",
  data: new Uint8Array([n]),
  previewUrl: `blob:preview-${n}`,
});

describe("zoom", () => {
  it.each([
    [1.2, 1.25, 1.1],
    [1, 1.1, 0.9],
    [2, 2, 1.75],
    [0.5, 0.67, 0.5],
    [1.25 + 1e-12, 1.5, 1.1],
    [3, 1.1, 0.9],
    [Number.NaN, 1.1, 0.9],
  ])("from %s zooms in to %s and out to %s", (from, zoomedIn, zoomedOut) => {
    expect(nextZoom(from)).toBe(zoomedIn);
    expect(previousZoom(from)).toBe(zoomedOut);
  });

  it.each([
    ["1.25", 1.25],
    ["1.2", 1.2],
    ["0.4", 1],
    ["3", 1],
    ["abc", 1],
    ["", 1],
    [null, 1],
  ])("reads the stored %j as %s", (stored, zoom) => {
    if (stored !== null) localStorage.setItem("qira:zoom", stored);
    expect(readStoredZoom()).toBe(zoom);
    expect(normaliseZoom(zoom)).toBe(zoom);
  });
});

describe("UI store", () => {
  it("starts from the stored zoom and sidebar and stores their changes", () => {
    localStorage.setItem("qira:zoom", "1.2");
    localStorage.setItem("qira:sidebar-collapsed", "true");
    const ui = createUiStore();
    expect(ui.get("zoomFactor")).toBe(1.2);
    expect(ui.get("sidebarCollapsed")).toBe(true);
    ui.operations.zoomIn();
    expect([ui.get("zoomFactor"), localStorage.getItem("qira:zoom")]).toEqual([1.25, "1.25"]);
    ui.operations.zoomOut();
    ui.operations.zoomOut();
    expect([ui.get("zoomFactor"), localStorage.getItem("qira:zoom")]).toEqual([1, "1"]);
    ui.operations.zoomIn();
    ui.operations.resetZoom();
    expect(localStorage.getItem("qira:zoom")).toBe("1");
    ui.operations.toggleSidebar();
    expect([ui.get("sidebarCollapsed"), localStorage.getItem("qira:sidebar-collapsed")]).toEqual([
      false,
      "false",
    ]);
    expect(createUiStore().get("sidebarCollapsed")).toBe(false);
  });

  it("adds and removes expanded and edited ids, keeping the list when nothing changes", () => {
    const ui = createUiStore();
    ui.operations.setNoteExpanded({ id: "n1", expanded: true });
    const expanded = ui.get("expandedNoteIds");
    ui.operations.setNoteExpanded({ id: "n1", expanded: true });
    ui.operations.setNoteExpanded({ id: "n2", expanded: false });
    expect(ui.get("expandedNoteIds")).toBe(expanded);
    ui.operations.setNoteExpanded({ id: "n1", expanded: false });
    expect(ui.get("expandedNoteIds")).toEqual([]);

    ui.operations.setNoteEditing({ id: "n3", editing: true });
    const editing = ui.get("editingNoteIds");
    ui.operations.setNoteEditing({ id: "n3", editing: true });
    expect(ui.get("editingNoteIds")).toBe(editing);
    expect(editing).toEqual(["n3"]);
  });

  it("opening the reminders closes the tag overlay", () => {
    const ui = createUiStore();
    ui.operations.openTagOverlay({ tag: "work", jump: "n1" });
    expect(ui.get("tagOverlay")).toEqual({ tag: "work", jump: "n1" });
    ui.operations.openReminders();
    expect(ui.get("tagOverlay")).toBeNull();
    expect(ui.get("remindersOpen")).toBe(true);
    ui.operations.closeReminders();
    expect(ui.get("remindersOpen")).toBe(false);
  });

  it("revokes preview URLs of removed attachments and of every attachment at a reset, with a new document", () => {
    const revoke = vi.spyOn(URL, "revokeObjectURL").mockImplementation(() => undefined);
    const ui = createUiStore();
    ui.operations.addComposeAttachments([attachment(1), attachment(2)]);
    ui.operations.addComposeAttachments([attachment(3)]);
    ui.operations.removeComposeAttachment(1);
    expect(revoke.mock.calls).toEqual([["blob:preview-2"]]);
    expect(ui.get("composeAttachments").map((a) => a.name)).toEqual(["a1.png", "a3.png"]);

    const before = ui.get("composeDraft").ydoc;
    before.getText("t").insert(0, "draft");
    const destroyed = vi.fn();
    before.on("destroy", destroyed);
    ui.operations.resetComposeDraft();
    expect(revoke.mock.calls.slice(1)).toEqual([["blob:preview-1"], ["blob:preview-3"]]);
    expect(ui.get("composeAttachments")).toEqual([]);
    expect(destroyed).toHaveBeenCalledOnce();
    expect(ui.get("composeDraft").ydoc.getText("t").toString()).toBe("");
  });

  it("restores the compose draft from stored bytes into a new document", () => {
    const source = new Y.Doc();
    source.getText("t").insert(0, "kept");
    const ui = createUiStore();
    const before = ui.get("composeDraft").ydoc;
    ui.operations.restoreComposeDraft(Y.encodeStateAsUpdate(source));
    const after = ui.get("composeDraft").ydoc;
    expect(after).not.toBe(before);
    expect(after.getText("t").toString()).toBe("kept");

    expect(() => ui.operations.restoreComposeDraft(new Uint8Array([1, 200, 7]))).toThrow();
    expect(ui.get("composeDraft").ydoc).toBe(after);
    expect(after.isDestroyed).toBe(false);
  });

  it("sets the feed, the tab, the debug panel and the update offer", () => {
    const ui = createUiStore();
    ui.operations.setActiveFeed({ view: "tag", tag: "work" });
    ui.operations.setNotesTab("archive");
    ui.operations.toggleDebug();
    ui.operations.setUpdateAvailable({ version: "1.0.6" });
    expect([
      ui.get("activeFeed"),
      ui.get("notesTab"),
      ui.get("debugVisible"),
      ui.get("updateAvailable"),
    ]).toEqual([{ view: "tag", tag: "work" }, "archive", true, { version: "1.0.6" }]);
  });
});
