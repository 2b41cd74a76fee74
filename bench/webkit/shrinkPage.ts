// Page code of the screenshot bench in the engine's MiniBrowser: the 24-megapixel sources shrunk
// by the page's own shrinkScreenshot of this tree or of the base tree; reports the time, what came
// out, and the platform calls the shrink made with their times.
import { shrinkScreenshot } from "../../app/settings/bugReport/shrinkScreenshot";
import { shrinkScreenshot as baseShrinkScreenshot } from "./baseShrinkScreenshot";
import { source } from "./shrinkSources";
import { installTrace, startTrace, stopTrace } from "./shrinkTrace";

declare global {
  interface Window {
    benchShrink?: (kind: string, tree: "new" | "old") => Promise<Record<string, unknown>>;
  }
}

installTrace();

window.benchShrink = async (kind, tree) => {
  const bytes = await source(kind);
  startTrace();
  const t0 = performance.now();
  const shot = await (tree === "old" ? baseShrinkScreenshot : shrinkScreenshot)(bytes);
  const ms = performance.now() - t0;
  const trace = stopTrace();
  URL.revokeObjectURL(shot.uri);
  const format = shot.bytes[0] === 0x89 ? "png" : "jpeg";
  return {
    ms,
    sourceBytes: bytes.length,
    bytes: shot.bytes.length,
    width: shot.width,
    height: shot.height,
    format,
    trace,
  };
};
