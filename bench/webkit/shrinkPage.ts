// Page code of the screenshot bench in the engine's MiniBrowser: the 24-megapixel sources shrunk
// by the page's own shrinkScreenshot of this tree or of the base tree; reports the time, what came
// out, and the platform calls the shrink made with their times.
import { shrinkScreenshot } from "../../app/settings/bugReport/shrinkScreenshot";
import { shrinkScreenshot as baseShrinkScreenshot } from "./baseShrinkScreenshot";
import { source } from "./shrinkSources";
import { installTrace, startTrace, stopTrace } from "./shrinkTrace";
import { timedShrink } from "./timedShrink";

declare global {
  interface Window {
    benchShrink?: (kind: string, tree: "new" | "old") => Promise<Record<string, unknown>>;
  }
}

installTrace();

window.benchShrink = async (kind, tree) => {
  const bytes = await source(kind);
  startTrace();
  const shrunk = await timedShrink(bytes, tree === "old" ? baseShrinkScreenshot : shrinkScreenshot);
  return { ...shrunk, trace: stopTrace() };
};
