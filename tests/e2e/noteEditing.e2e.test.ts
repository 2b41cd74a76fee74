// Writing in a note card and the window's shortcuts around it, in the real host and in chromium:
// Ctrl+B bolds inside the card's editor and folds the sidebar outside it, Shift+Enter keeps a line
// break, Escape leaves the note as it was and Save stores the edit, a tag opens its overlay, and
// Ctrl+= shows on the settings screen.
import { describe, expect, it } from "vitest";
import * as Y from "yjs";
import { htmlToDoc } from "../../app/docs/htmlToDoc";
import { devicesForFile } from "./devices";
import { pressKeys as press, typeKeys as typeText, type Engine } from "./keyboard";
import { untilInPage as until } from "./pageCondition";
import { markReleaseNotesSeen, seedLocalNotebook } from "./seed";
import { capture } from "./screenCapture";

const storedHtml = (id: string) =>
  `return (await window.__pemraSession.getNotesRepo().getById(${JSON.stringify(id)}))?.html ?? null;`;
const sidebarWidth = `return Math.round(document.querySelector(".sidebar").getBoundingClientRect().width);`;

async function startEditing(device: Engine, id: string) {
  await device.inPage(
    `document.querySelector('[data-note-id="${id}"] .note-actions-button').click(); return null;`,
  );
  await until(device, "the card's menu", `return !!document.querySelector(".note-card-menu");`);
  await device.inPage(
    `[...document.querySelectorAll(".note-card-menu [role=menuitem]")].find((m) => m.textContent === "Edit").click();
     return null;`,
  );
  await until(
    device,
    "the card's editor",
    `return document.activeElement?.closest(".inline-editor") !== null;`,
  );
}

async function editAndZoom(device: Engine) {
  await seedLocalNotebook(device, {});
  await markReleaseNotesSeen(device);
  await device.start();
  await device.waitForText("All Notes");
  const doc = htmlToDoc(
    '<p>Plan the <mention text="garden" indicator="#" tag="garden">garden</mention> trip</p>',
  );
  const bytes = Array.from(Y.encodeStateAsUpdate(doc));
  doc.destroy();
  const id = await device.inPage<string>(
    `return await window.__pemraSession.getNotesStore().operations.createNote({ crdt_doc: new Uint8Array(${JSON.stringify(bytes)}) }).promise;`,
  );
  await until(device, "the card", `return !!document.querySelector('[data-note-id="${id}"] mention');`);
  const before = await device.inPage<string>(storedHtml(id));

  // Outside an editor Ctrl+B folds the sidebar and opens it again.
  await device.inPage(`document.activeElement?.blur(); return null;`);
  expect(await device.inPage<number>(sidebarWidth)).toBe(200);
  await press(device, "Control", "b");
  await until(device, "the folded sidebar", sidebarWidth, (w: number) => w === 36);
  await press(device, "Control", "b");
  await until(device, "the open sidebar", sidebarWidth, (w: number) => w === 200);

  // Escape drops what was written in the card's editor.
  await startEditing(device, id);
  await press(device, "End");
  await typeText(device, " soon");
  await until(
    device,
    "the typed text",
    `return document.querySelector(".inline-editor")?.textContent.includes("soon");`,
  );
  await press(device, "Escape");
  await until(device, "the card without its editor", `return !document.querySelector(".inline-editor");`);
  expect(await device.inPage(storedHtml(id))).toBe(before);

  // In the editor Ctrl+B bolds the selection (the sidebar stays); Save stores what was written,
  // a Shift+Enter line break among it.
  await startEditing(device, id);
  await press(device, "Control", "a");
  await press(device, "Control", "b");
  await until(device, "bold text", `return !!document.querySelector(".inline-editor strong");`);
  await capture(device, "note-editing");
  expect(await device.inPage<number>(sidebarWidth)).toBe(200);
  await press(device, "End");
  await press(device, "Shift", "Enter");
  await typeText(device, "by bike");
  await device.inPage(
    `[...document.querySelectorAll(".inline-note-editor-actions button")].find((b) => b.textContent === "Save").click();
     return null;`,
  );
  const saved = await until<string>(
    device,
    "the saved note",
    storedHtml(id),
    (h) => h !== before && /by bike/.test(h),
  );
  expect(saved).toMatch(/<strong>/);
  expect(saved).toMatch(/<br\s*\/?>\s*(<strong>)?by bike/);

  // A tag opens the tag's overlay.
  await until(
    device,
    "the saved card",
    `return !document.querySelector(".inline-editor") && !!document.querySelector('[data-note-id="${id}"] mention');`,
  );
  await device.inPage(`document.querySelector('[data-note-id="${id}"] mention').click(); return null;`);
  await until(
    device,
    "the tag overlay",
    `return window.__pemraSession.getUiStore().get("tagOverlay")?.tag ?? null;`,
    (t: string | null) => t?.toLowerCase() === "garden",
  );
  await capture(device, "tag-overlay");
  await press(device, "Escape");

  // Ctrl+= zooms in a step, which the settings screen shows.
  await device.inPage(`document.activeElement?.blur(); return null;`);
  await press(device, "Control", "=");
  await device.inPage(
    `[...document.querySelectorAll(".sidebar *")].find((e) => e.textContent === "Settings" && e.closest("button, a, [role=button]"))?.closest("button, a, [role=button]").click(); return null;`,
  );
  await device.waitForText("Appearance");
  await device.waitForText("110%");
}

describe("editing a note and the window's shortcuts", () => {
  const devices = devicesForFile();

  it("in the real host", async () => {
    await editAndZoom(await devices.create({ name: "editing" }));
  });

  it("in chromium", async () => {
    await editAndZoom(await devices.chromium({ name: "editing-chromium" }));
  });
});
