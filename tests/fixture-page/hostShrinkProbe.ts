// The shrink probe in the application's own window: the same sources and checks, shrunk by the
// host as the window's bug report dialog shrinks them. Bundled and injected by the window's test.
import { hostShrinkScreenshot } from "../../app/settings/bugReport/hostShrink";
import { makeShrinkProbe } from "./shrinkProbe";

window.shrinkProbe = makeShrinkProbe(hostShrinkScreenshot);
