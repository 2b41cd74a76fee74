// The ladder of scales and formats an image goes down until its stripped encoding fits.
import { stripImageMetadata } from "./imageMetadata";
import {
  jpegShrinkSteps,
  pngShrinkSteps,
  ScreenshotTooLargeError,
  screenshotMaxBytes,
  type ImageFormat,
} from "./screenshot";

export interface RenderedImage {
  bytes: Uint8Array;
  width: number;
  height: number;
  format: ImageFormat;
}

export type RenderStep = (scale: number, format: ImageFormat) => Promise<RenderedImage>;

/** A PNG source gets the PNG ladder, anything else the JPEG one. */
export const shrinkSteps = (sourceFormat: ImageFormat | null) =>
  sourceFormat === "png" ? pngShrinkSteps : jpegShrinkSteps;

/** The first step whose stripped bytes fit, with those bytes. */
export async function shrinkUntilFits(
  sourceFormat: ImageFormat | null,
  render: RenderStep,
): Promise<RenderedImage> {
  for (const step of shrinkSteps(sourceFormat)) {
    const rendered = await render(step.scale, step.format);
    const bytes = stripImageMetadata(rendered.bytes);
    if (bytes.length <= screenshotMaxBytes) return { ...rendered, bytes };
  }
  throw new ScreenshotTooLargeError();
}
