// The ladder of scales and formats an image goes down until its stripped encoding fits.
import { stripImageMetadata } from "./imageMetadata";
import {
  jpegShrinkSteps,
  pngShrinkSteps,
  ScreenshotTooLargeError,
  screenshotMaxBytes,
  type ImageFormat,
  type ShrinkStep,
} from "./screenshot";

export interface RenderedImage {
  bytes: Uint8Array;
  width: number;
  height: number;
  format: ImageFormat;
}

export type RenderStep = (scale: number, format: ImageFormat) => Promise<RenderedImage>;

/** A step's likely encoded size, from a sample; undefined where the whole step is cheap to try. */
export type EstimateStep = (scale: number, format: ImageFormat) => Promise<number | undefined>;

/** An estimate this many times the limit passes the step over without rendering it. */
export const estimateMargin = 2;

/** A PNG source gets the PNG ladder, anything else the JPEG one. */
const ladder = (sourceFormat: ImageFormat | null) =>
  sourceFormat === "png" ? pngShrinkSteps : jpegShrinkSteps;

/**
 * The step likely to be the first rendered, judged by the source's size alone: a step in the
 * source's own format whose share of the source (by area) is over the margin likely gets passed
 * over. Only a guess: it decides which step is judged first, never what comes out without a sample.
 */
export function likelyFirstStep(sourceFormat: ImageFormat | null, sourceBytes: number): ShrinkStep {
  const steps = ladder(sourceFormat);
  const likelyOver = (step: ShrinkStep) =>
    step.format === sourceFormat &&
    sourceBytes * step.scale * step.scale > estimateMargin * screenshotMaxBytes;
  return steps.find((step) => !likelyOver(step)) ?? steps.at(-1)!;
}

/**
 * The first step whose stripped bytes fit, with those bytes.
 * A step whose estimate is far over the limit is passed over; the last one is always rendered, so
 * only a real encoding ever decides that nothing fits.
 * `likely` is the step the source's size points to. When it lies further down, the step just above
 * it is judged first, and if even that one is far over, so are the steps of its format above it at
 * larger scales (the same picture drawn larger does not encode smaller): they are passed over
 * without a sample of their own, so a big picture pays for judging one such step, not each.
 */
export async function shrinkUntilFits(
  sourceFormat: ImageFormat | null,
  render: RenderStep,
  estimate?: EstimateStep,
  likely?: ShrinkStep,
): Promise<RenderedImage> {
  const steps = ladder(sourceFormat);
  const judged = new Map<number, number | undefined>();
  const farOver = async (i: number) => {
    if (!estimate || i >= steps.length - 1) return false;
    if (!judged.has(i)) judged.set(i, await estimate(steps[i]!.scale, steps[i]!.format));
    const likelyBytes = judged.get(i);
    return likelyBytes !== undefined && likelyBytes > estimateMargin * screenshotMaxBytes;
  };
  const probe = likely
    ? steps.findIndex((s) => s.scale === likely.scale && s.format === likely.format) - 1
    : -1;
  const passedOver = probe >= 0 && (await farOver(probe)) ? steps[probe] : undefined;
  for (const [i, step] of steps.entries()) {
    if (passedOver && i <= probe && step.format === passedOver.format && step.scale >= passedOver.scale)
      continue;
    if (await farOver(i)) continue;
    const rendered = await render(step.scale, step.format);
    const bytes = stripImageMetadata(rendered.bytes);
    if (bytes.length <= screenshotMaxBytes) return { ...rendered, bytes };
  }
  throw new ScreenshotTooLargeError();
}
