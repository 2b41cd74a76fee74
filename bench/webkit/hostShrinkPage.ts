// Page code of the screenshot bench in the application's own window: the 24-megapixel sources
// shrunk by the host, as the window's bug report dialog shrinks them; reports the time from the
// bytes in the page to the screenshot returned, and what came out.
import { hostShrinkScreenshot } from "../../app/settings/bugReport/hostShrink";
import { source } from "./shrinkSources";
import { timedShrink } from "./timedShrink";

declare global {
  interface Window {
    benchHostShrink?: (kind: string) => Promise<Record<string, unknown>>;
  }
}

window.benchHostShrink = async (kind) => ({
  ...(await timedShrink(await source(kind), hostShrinkScreenshot)),
  trace: [],
});
