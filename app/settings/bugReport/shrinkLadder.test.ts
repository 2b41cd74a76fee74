import { describe, expect, it } from "vitest";
import { joinBytes } from "../../crypto/bytes";
import { ScreenshotTooLargeError, screenshotMaxBytes, type ImageFormat } from "./screenshot";
import { likelyFirstStep, shrinkUntilFits, type RenderedImage } from "./shrinkLadder";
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

describe("shrinkUntilFits with estimates", () => {
  // The estimate of each step in the PNG ladder, and the steps that are rendered.
  const limit = screenshotMaxBytes;
  it.each<[string, (number | undefined)[], number[], [number, ImageFormat][]]>([
    [
      "passes over steps estimated at more than twice the limit",
      [5 * limit, 3 * limit, 2 * limit + 1, undefined, undefined],
      [10],
      [[0.5, "jpeg"]],
    ],
    [
      "renders a step estimated within twice the limit, and goes on when it does not fit",
      [2 * limit, undefined, undefined, undefined, undefined],
      [big, 500],
      [
        [1, "png"],
        [0.75, "png"],
      ],
    ],
    [
      "always renders the last step, whatever its estimate",
      [9 * limit, 9 * limit, 9 * limit, 9 * limit, 9 * limit],
      [10],
      [[0.35, "jpeg"]],
    ],
  ])("%s", async (_name, estimates, sizes, rendered) => {
    const { steps, render } = recording(sizes);
    const asked: [number, ImageFormat][] = [];
    const estimate = async (scale: number, format: ImageFormat) => {
      asked.push([scale, format]);
      return estimates[asked.length - 1];
    };
    await shrinkUntilFits("png", render, estimate);
    expect(steps).toEqual(rendered);
  });
});

describe("shrinkUntilFits judging the step above the likely one first", () => {
  const limit = screenshotMaxBytes;
  const far = 3 * limit;
  // Estimates by step; a step not listed is estimated within the margin.
  type Case = [string, ImageFormat, [number, ImageFormat], Record<string, number>, string[], string[]];
  it.each<Case>([
    [
      "passes over the larger PNG steps unjudged when the one above a JPEG guess is far over",
      "png",
      [0.5, "jpeg"],
      { "0.5 png": far },
      ["0.5 png", "0.5 jpeg"],
      ["0.5 jpeg"],
    ],
    [
      "walks the ladder as ever when that step is within the margin, judging it once",
      "png",
      [0.5, "jpeg"],
      { "1 png": far },
      ["0.5 png", "1 png", "0.75 png", "0.5 jpeg"],
      ["0.75 png", "0.5 png", "0.5 jpeg"],
    ],
    [
      "still judges the steps below the probe, and renders the first within the margin",
      "png",
      [0.5, "png"],
      { "0.75 png": far, "0.5 png": far, "0.5 jpeg": far },
      ["0.75 png", "0.5 png", "0.5 jpeg"],
      ["0.35 jpeg"],
    ],
    ["judges nothing first when the guess is the top step", "png", [1, "png"], {}, ["1 png"], ["1 png"]],
    [
      "does the same down the JPEG ladder",
      "jpeg",
      [0.35, "jpeg"],
      { "0.5 jpeg": far },
      ["0.5 jpeg"],
      ["0.35 jpeg"],
    ],
  ])("%s", async (_name, source, [scale, format], estimates, asked, rendered) => {
    // Every rendered step but the last of the list is too large, so the walk goes on to it.
    const steps: string[] = [];
    const render = async (s: number, f: ImageFormat): Promise<RenderedImage> => {
      steps.push(`${s} ${f}`);
      const size = steps.length < rendered.length ? big : 500;
      return { bytes: f === "png" ? png(size) : jpeg(size), width: 1, height: 1, format: f };
    };
    const judged: string[] = [];
    const estimate = async (s: number, f: ImageFormat) => {
      judged.push(`${s} ${f}`);
      return estimates[`${s} ${f}`] ?? limit;
    };
    await shrinkUntilFits(source, render, estimate, { scale, format });
    expect(judged).toEqual(asked);
    expect(steps).toEqual(rendered);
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

describe("likelyFirstStep", () => {
  const mib = 1048576;
  it.each<[string, ImageFormat | null, number, [number, ImageFormat]]>([
    ["a PNG within twice the limit: as it is", "png", 4 * mib, [1, "png"]],
    ["a PNG whose half size would be over twice the limit: the first JPEG", "png", 27 * mib, [0.5, "jpeg"]],
    ["a PNG whose half size would be within it: that PNG", "png", 12 * mib, [0.5, "png"]],
    ["a JPEG over at every step: the last", "jpeg", 40 * mib, [0.35, "jpeg"]],
    ["a JPEG within at three quarters", "jpeg", 7 * mib, [0.75, "jpeg"]],
    ["any other format, whose size says nothing of a JPEG's: the first step", null, 40 * mib, [1, "jpeg"]],
  ])("%s", (_name, format, bytes, [scale, stepFormat]) => {
    expect(likelyFirstStep(format, bytes)).toEqual({ scale, format: stepFormat });
  });
});
