import { describe, expect, it } from "vitest";
import { joinBytes } from "../../crypto/bytes";
import { ScreenshotTooLargeError, screenshotMaxBytes, type ImageFormat } from "./screenshot";
import { shrinkUntilFits, type RenderedImage } from "./shrinkLadder";
import { scaledSize } from "./shrinkScreenshot";

const chunk = (type: string, length: number) => {
  const out = new Uint8Array(12 + length);
  new DataView(out.buffer).setUint32(0, length);
  out.set(new TextEncoder().encode(type), 4);
  return out;
};
const signature = Uint8Array.of(137, 80, 78, 71, 13, 10, 26, 10);

/** A PNG of `stripped` bytes once its 1000-byte text chunk is gone. */
function png(stripped: number): Uint8Array {
  const idat = stripped - 8 - 25 - 12 - 12;
  return joinBytes([signature, chunk("IHDR", 13), chunk("tEXt", 988), chunk("IDAT", idat), chunk("IEND", 0)]);
}
/** A JPEG of `length` bytes: one scan of zeros. */
const jpeg = (length: number) => {
  const out = new Uint8Array(length);
  out.set([0xff, 0xd8, 0xff, 0xda, 0, 2]);
  out.set([0xff, 0xd9], length - 2);
  return out;
};

/** A render that answers the sizes in order and records the steps it was asked for. */
function recording(sizes: number[]) {
  const steps: [number, ImageFormat][] = [];
  const render = async (scale: number, format: ImageFormat): Promise<RenderedImage> => {
    steps.push([scale, format]);
    const size = sizes[steps.length - 1]!;
    return {
      bytes: format === "png" ? png(size) : jpeg(size),
      width: 100 * scale,
      height: 50 * scale,
      format,
    };
  };
  return { steps, render };
}

const big = screenshotMaxBytes * 2;

describe("shrinkUntilFits", () => {
  it("stops at the first step that fits, with the stripped bytes", async () => {
    const { steps, render } = recording([big, screenshotMaxBytes, 10]);
    const fit = await shrinkUntilFits("png", render);
    expect(steps).toEqual([
      [1, "png"],
      [0.75, "png"],
    ]);
    expect(fit).toMatchObject({ width: 75, height: 37.5, format: "png" });
    expect(fit.bytes).toHaveLength(screenshotMaxBytes); // the text chunk is gone
  });

  it("goes on past one byte too many, down the PNG ladder into JPEG", async () => {
    const { steps, render } = recording([big, big, screenshotMaxBytes + 1, 500]);
    expect((await shrinkUntilFits("png", render)).format).toBe("jpeg");
    expect(steps).toEqual([
      [1, "png"],
      [0.75, "png"],
      [0.5, "png"],
      [0.5, "jpeg"],
    ]);
  });

  it.each<[ImageFormat | null, [number, ImageFormat][]]>([
    [
      "png",
      [
        [1, "png"],
        [0.75, "png"],
        [0.5, "png"],
        [0.5, "jpeg"],
        [0.35, "jpeg"],
      ],
    ],
    [
      null,
      [
        [1, "jpeg"],
        [0.75, "jpeg"],
        [0.5, "jpeg"],
        [0.35, "jpeg"],
      ],
    ],
  ])("fails after the whole %s ladder when nothing fits", async (source, ladder) => {
    const { steps, render } = recording(ladder.map(() => big));
    const failure = shrinkUntilFits(source, render);
    await expect(failure).rejects.toThrow(ScreenshotTooLargeError);
    await expect(failure).rejects.toMatchObject({
      name: "ScreenshotTooLargeError",
      message: "Screenshot doesn't fit in 2097152 bytes even when shrunk",
    });
    expect(steps).toEqual(ladder);
  });
});

it.each([
  [1, 0.35, 1],
  [3, 0.5, 2],
  [5, 0.5, 3],
  [1001, 0.75, 751],
])("a side of %d at scale %d is %d pixels", (size, scale, expected) => {
  expect(scaledSize(size, scale)).toBe(expected);
});
