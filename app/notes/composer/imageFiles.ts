// The composer's ways in for images: the host's file dialog, the clipboard of a paste, and the
// clipboard as the host reads it.
import { asBytes, invoke } from "../../host/invoke";
import { MAX_INFLATED_BYTES } from "../../sync/attachments/codec";

export interface PickedFile {
  /** The last segment of the picked path; "file" when there is none. */
  name: string;
  data: Uint8Array;
}

export const pickedImageExtensions = ["png", "jpg", "jpeg", "gif", "webp"];
export const pasteableImageTypes: ReadonlySet<string> = new Set([
  "image/png",
  "image/jpeg",
  "image/gif",
  "image/webp",
]);

/** The image types by lower-case file extension. */
export const imageMimeByExtension: Readonly<Record<string, string>> = {
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  gif: "image/gif",
  webp: "image/webp",
};

/** The MIME type a picked file's name announces; "application/octet-stream" for any other. */
export function imageMimeOf(name: string): string {
  const dot = name.lastIndexOf(".");
  const extension = dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
  return Object.hasOwn(imageMimeByExtension, extension)
    ? imageMimeByExtension[extension]!
    : "application/octet-stream";
}

/** The last segment of a path, with either separator; "file" when there is none. */
export function pickedFileName(path: string): string {
  return path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1) || "file";
}

/** Opens the host's dialog for several images and reads each picked file whole, in the dialog's order. */
export async function pickImageFiles(): Promise<PickedFile[]> {
  const picked = await invoke<string | string[] | null>("plugin:dialog|open", {
    options: { multiple: true, filters: [{ name: "Images", extensions: pickedImageExtensions }] },
  });
  if (picked === null) return [];
  const paths = Array.isArray(picked) ? picked : [picked];
  const files: PickedFile[] = [];
  for (const path of paths) {
    files.push({ name: pickedFileName(path), data: asBytes(await invoke("plugin:fs|read_file", { path })) });
  }
  return files;
}

/** The pasted items that are image files of the four types; none without clipboard data. */
export function clipboardImageFiles(data: DataTransfer | null | undefined): File[] {
  if (!data) return [];
  const files: File[] = [];
  for (const item of Array.from(data.items)) {
    if (item.kind !== "file" || !pasteableImageTypes.has(item.type)) continue;
    const file = item.getAsFile();
    if (file) files.push(file);
  }
  return files;
}

/**
 * The clipboard's image as PNG bytes, read by the host; null when it holds none. WebKitGTK shows a
 * paste event no image whatever the clipboard holds, so a paste asks the host. Fails for an image
 * larger than an attachment may be (one that no other device of the account would take in).
 */
export async function readClipboardImage(): Promise<Uint8Array | null> {
  const answer = await invoke<unknown>("plugin:clipboard|read_image", { maxBytes: MAX_INFLATED_BYTES });
  return answer === null ? null : asBytes(answer);
}
