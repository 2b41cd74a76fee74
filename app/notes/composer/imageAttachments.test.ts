// @vitest-environment happy-dom
// Picking images through the real host: its file dialog answers from a queue, the picked files are
// read by the host from a folder of the test.
import { appendFileSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { harnessForFile } from "../../../tests/harness";
import { undecodedImages } from "./composerTestSupport";
import { pickImageAttachments } from "./imageAttachments";
import { imageMimeOf, pickedFileName } from "./imageFiles";

const dir = mkdtempSync(path.join(tmpdir(), "pemra-compose-pick-"));
const queue = path.join(dir, "dialog-queue");
writeFileSync(queue, "");
harnessForFile({ env: { PEMRA_TEST_DIALOG_QUEUE: queue } });
undecodedImages();

/** Files of these names in the test folder, each holding its own bytes; the dialog answers with them next. */
function queuePick(names: readonly string[] | null): Map<string, Uint8Array> {
  const bytes = new Map<string, Uint8Array>();
  const paths = names?.map((name, i) => {
    const file = path.join(dir, name);
    const data = Uint8Array.of(137, 80, 78, 71, i, name.length);
    writeFileSync(file, data);
    bytes.set(name, data);
    return file;
  });
  appendFileSync(queue, JSON.stringify(paths ?? null) + "\n");
  return bytes;
}

describe("pickImageAttachments", () => {
  it.each([
    { picked: ["PHOTO.JPG"], types: ["image/jpeg"] },
    { picked: ["a.tiff"], types: ["application/octet-stream"] },
    {
      picked: ["z.webp", "b.png", "c.gif", "d.jpeg"],
      types: ["image/webp", "image/png", "image/gif", "image/jpeg"],
    },
    { picked: null, types: [] },
  ])("$picked", async ({ picked, types }) => {
    const bytes = queuePick(picked);
    const made = await pickImageAttachments();
    expect(made.map((a) => a.mimeType)).toEqual(types);
    expect(made.map((a) => a.name)).toEqual(picked ?? []);
    for (const a of made) {
      expect(a.data).toEqual(bytes.get(a.name));
      expect(a.previewUrl).toMatch(/^blob:/);
      expect([a.width, a.height]).toEqual([undefined, undefined]);
    }
  });

  it("asks the dialog for several images of the five extensions", async () => {
    queuePick(null);
    await pickImageAttachments();
    const requests = readFileSync(`${queue}.requests`, "utf8").trim().split("\n");
    expect(JSON.parse(requests.at(-1)!)).toMatchObject({
      multiple: true,
      filters: [{ name: "Images", extensions: ["png", "jpg", "jpeg", "gif", "webp"] }],
    });
  });
});

describe("picked file names", () => {
  it.each([
    ["C:\\x\\y.png", "y.png", "image/png"],
    ["/a/b.gif", "b.gif", "image/gif"],
    ["/a/archive.tar.WEBP", "archive.tar.WEBP", "image/webp"],
    ["/a/README", "README", "application/octet-stream"],
    ["/a/dir/", "file", "application/octet-stream"],
    ["", "file", "application/octet-stream"],
  ])("%j is %j of type %j", (picked, name, type) => {
    expect(pickedFileName(picked)).toBe(name);
    expect(imageMimeOf(pickedFileName(picked))).toBe(type);
  });
});
