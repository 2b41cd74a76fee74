// Pasting from the display's clipboard in the real host: the host's clipboard command over every
// form a clipboard may take, and Ctrl+V in the composer as a user presses it, up to the note that
// is sent with the pasted images. (The bug report's paste is in bugReport.e2e.test.ts, which signs
// in.)
import { readFileSync } from "node:fs";
import path from "node:path";
import { beforeAll, describe, expect, it } from "vitest";
import { repoRoot } from "./app";
import { ownClipboard, pressPaste, type ClipboardForm } from "./clipboard";
import { devicesForFile } from "./devices";
import type { Instance } from "./instance";
import { pressKeys } from "./keyboard";
import { untilInPage } from "./pageCondition";
import { bmpOf, pngOf, pngSignature, type Rgb } from "./pictures";
import { capture } from "./screenCapture";
import { markReleaseNotesSeen, seedLocalNotebook } from "./seed";

const picture: Rgb[][] = [
  [
    [255, 0, 0],
    [0, 255, 0],
    [0, 0, 255],
  ],
  [
    [255, 255, 255],
    [0, 0, 0],
    [10, 20, 30],
  ],
];
const pictureRgba = picture.flat().flatMap((rgb) => [...rgb, 255]);
const png = pngOf(picture);
const bmp = bmpOf(picture);
const text = (words: string): ClipboardForm => ({ type: "text/plain", bytes: words });

interface ReadImage {
  error?: string;
  bytes?: number[];
  rgba?: number[];
}

/** The command's answer, and the pixels the engine decodes from it. */
const readImage = (args: object) => `
  let answer;
  try {
    answer = await invoke("plugin:clipboard|read_image", ${JSON.stringify(args)});
  } catch (error) {
    return { error: error.message };
  }
  if (answer === null) return null;
  const bitmap = await createImageBitmap(new Blob([answer], { type: "image/png" }));
  const canvas = document.createElement("canvas");
  canvas.width = bitmap.width;
  canvas.height = bitmap.height;
  const context = canvas.getContext("2d");
  context.drawImage(bitmap, 0, 0);
  return {
    bytes: [...answer],
    rgba: [...context.getImageData(0, 0, bitmap.width, bitmap.height).data],
  };`;

const thumbnails = `return [...document.querySelectorAll(".composer .ui-image-tile img")].map((i) => i.alt);`;
const editorText = `return document.querySelector(".compose-editor .ProseMirror").textContent;`;

describe("the clipboard in the real host", () => {
  const devices = devicesForFile();
  let device: Instance;
  beforeAll(async () => {
    device = await devices.create({ name: "paster" });
    await seedLocalNotebook(device, { notes: 1 });
    await markReleaseNotesSeen(device);
    await device.start();
    await device.waitForText("Note 1");
  });

  it.each([
    { what: "no owner", forms: [], answer: "none" },
    { what: "text only", forms: [text("words")], answer: "none" },
    { what: "a PNG", forms: [{ type: "image/png", bytes: png }], answer: "the same PNG" },
    { what: "a BMP", forms: [{ type: "image/bmp", bytes: bmp }], answer: "a PNG of it" },
    {
      what: "text answered under image/png",
      forms: [{ type: "image/png", bytes: "not a picture" }],
      answer: "none",
    },
    {
      what: "text and a PNG",
      forms: [text("words"), { type: "image/png", bytes: png }],
      answer: "the same PNG",
    },
    {
      what: "a PNG at the limit",
      forms: [{ type: "image/png", bytes: png }],
      maxBytes: png.length,
      answer: "the same PNG",
    },
    {
      what: "a PNG over the limit",
      forms: [{ type: "image/png", bytes: png }],
      maxBytes: png.length - 1,
      answer: "too large",
    },
    {
      what: "a BMP over the limit as PNG",
      forms: [{ type: "image/bmp", bytes: bmp }],
      maxBytes: 40,
      answer: "too large",
    },
  ])("read_image with $what: $answer", async ({ forms, maxBytes, answer }) => {
    // With no forms, the clipboard is taken and let go, so that nobody holds it.
    const owner = await ownClipboard(forms.length > 0 ? forms : [text("let go")]);
    if (forms.length === 0) await owner.end();
    try {
      const got = await device.inPage<ReadImage | null>(
        readImage(maxBytes === undefined ? {} : { maxBytes }),
      );
      if (answer === "none") return expect(got).toBeNull();
      if (answer === "too large")
        return expect(got?.error).toMatch(/bytes as PNG, more than the \d+ an attachment may hold/);
      expect(got?.error).toBeUndefined();
      if (answer === "the same PNG") expect(got?.bytes).toEqual([...png]);
      else expect(got?.bytes?.slice(0, 8)).toEqual([...pngSignature]);
      expect(got?.rgba).toEqual(pictureRgba);
    } finally {
      await owner.end();
    }
  });

  it("Ctrl+V in the composer adds a PNG, a BMP as PNG and an image over text, pastes text as text, and sends them", async () => {
    await device.session.driver.executeScript(
      `document.querySelector(".compose-editor .ProseMirror").focus();`,
    );
    // First a screenshot as a user copies one.
    const screenshot = readFileSync(path.join(repoRoot, "docs/screens/notes.png"));
    const pastes: { forms: ClipboardForm[]; images: number }[] = [
      { forms: [{ type: "image/png", bytes: screenshot }], images: 1 },
      { forms: [{ type: "image/bmp", bytes: bmp }], images: 2 },
      { forms: [text("not this"), { type: "image/png", bytes: png }], images: 3 },
    ];
    for (const { forms, images } of pastes) {
      const owner = await ownClipboard(forms);
      await pressPaste(device);
      await untilInPage(
        device,
        `${images} pasted images`,
        thumbnails,
        (alts: string[]) => alts.length === images,
      );
      await owner.end();
    }
    expect(await device.inPage(thumbnails)).toEqual(["pasted-image", "pasted-image", "pasted-image"]);
    expect(await device.inPage(editorText)).toBe("");

    const owner = await ownClipboard([text("Pasted words")]);
    await pressPaste(device);
    await untilInPage(device, "the pasted text", editorText, (shown: string) => shown === "Pasted words");
    await owner.end();
    expect(await device.inPage<string[]>(thumbnails)).toHaveLength(3);
    await capture(device, "composer-pasted");

    await pressKeys(device, "Control", "Enter");
    const noteId = await untilInPage<string | null>(
      device,
      "the sent note",
      `const row = [...document.querySelectorAll(".notes-feed .note-feed-row")].find((r) => r.textContent.includes("Pasted words"));
       return row?.querySelector("[data-note-id]")?.getAttribute("data-note-id") ?? null;`,
    );
    const stored = await device.inPage<object[]>(
      `const rows = await window.__pemraSession.getAttachmentsRepo().listByNoteId(${JSON.stringify(noteId)});
       return rows.map((r) => [r.filename, r.mime_type, r.width, r.height]);`,
    );
    expect(stored).toEqual([
      ["pasted-image", "image/png", 512, 384],
      ["pasted-image", "image/png", 3, 2],
      ["pasted-image", "image/png", 3, 2],
    ]);
  });
});
