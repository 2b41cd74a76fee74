// The host's shrink reached as the application's window reaches it, over the harness: what it
// answers must come through the page's strippers unchanged, so that the size the host judged by is
// the size that is sent.
import { describe, expect, it } from "vitest";
import { pngChunk, pngOf, pngSignature, type Rgb } from "../../../tests/e2e/pictures";
import { harnessForFile } from "../../../tests/harness";
import { invoke } from "../../host/invoke";
import { stripImageMetadata } from "./imageMetadata";
import { shrinkInHost } from "./hostShrink";
import { detectImageFormat, ScreenshotTooLargeError } from "./screenshot";
import { shrinkSteps } from "./shrinkLadder";

harnessForFile();

/** width x height of noise from a fixed seed: it barely compresses. */
function noise(width: number, height: number): Rgb[][] {
  let seed = 7;
  const next = () => (seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) >>> 24;
  return Array.from({ length: height }, () =>
    Array.from({ length: width }, (): Rgb => [next(), next(), next()]),
  );
}

/** The PNG with a comment and a time stamp after its header. */
function withMetadata(png: Buffer): Uint8Array {
  const text = pngChunk("tEXt", new TextEncoder().encode("Comment\0taken on the user's machine"));
  const time = pngChunk("tIME", Uint8Array.of(7, 233, 1, 2, 3, 4, 5));
  return Buffer.concat([png.subarray(0, 33), text, time, png.subarray(33)]);
}

/** The host's answer as it came, without the size in front. */
async function hostFile(source: Uint8Array, maxBytes: number): Promise<Uint8Array> {
  const options = { steps: shrinkSteps(detectImageFormat(source)), quality: 0.9, maxBytes };
  const reply = await invoke<Uint8Array>("plugin:image|shrink", source, {
    headers: { options: JSON.stringify(options) },
  });
  return reply.subarray(8);
}

const source = withMetadata(pngOf(noise(120, 80)));

describe("the host's shrink", () => {
  it.each([
    ["a PNG that fits as it is", 1_000_000, "png", 120, 80],
    ["a PNG too large down to half size, as a JPEG", 6_000, "jpeg", 60, 40],
  ] as const)("%s comes through the strippers unchanged", async (_name, maxBytes, format, width, height) => {
    const file = await hostFile(source, maxBytes);
    expect(detectImageFormat(file)).toBe(format);
    expect(stripImageMetadata(file)).toEqual(file);
    const shot = await shrinkInHost(source, maxBytes);
    expect([shot.width, shot.height]).toEqual([width, height]);
    expect(shot.bytes).toEqual(file);
    expect(shot.uri).toMatch(/^blob:/);
    URL.revokeObjectURL(shot.uri);
  });

  it("fails with the too-large error when no step fits, and with the host's text on what does not decode", async () => {
    await expect(shrinkInHost(source, 100)).rejects.toThrow(ScreenshotTooLargeError);
    await expect(shrinkInHost(Uint8Array.of(...pngSignature, 1, 2, 3))).rejects.toThrow(
      /^The image could not be decoded/,
    );
  });
});
