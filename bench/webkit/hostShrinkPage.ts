// Page code of the screenshot bench in the application's own window: the 24-megapixel sources
// shrunk by the host, as the window's bug report dialog shrinks them; reports the time from the
// bytes in the page to the screenshot returned, and what came out.
import { hostShrinkScreenshot } from "../../app/settings/bugReport/hostShrink";
import { source } from "./shrinkSources";

declare global {
  interface Window {
    benchHostShrink?: (kind: string) => Promise<Record<string, unknown>>;
  }
}

window.benchHostShrink = async (kind) => {
  const bytes = await source(kind);
  const t0 = performance.now();
  const shot = await hostShrinkScreenshot(bytes);
  const ms = performance.now() - t0;
  URL.revokeObjectURL(shot.uri);
  return {
    ms,
    sourceBytes: bytes.length,
    bytes: shot.bytes.length,
    width: shot.width,
    height: shot.height,
    format: shot.bytes[0] === 0x89 ? "png" : "jpeg",
    trace: [],
  };
};
