// Whether the real host's window shows what the page drew: a dialog at rest must look the same in
// a picture taken now and in one taken a second later. A stale frame of the screen before, or a
// torn one, changes meanwhile (or stays wrong and differs from the settled one).
import { readFileSync } from "node:fs";
import path from "node:path";

import type { Instance } from "./instance";
import { untilInPage } from "./pageCondition";
import { decodePng, differingShare } from "./pngPixels";

const settle = `
  const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const moving = document.getAnimations().filter((a) => a.effect?.getTiming().iterations !== Infinity);
  await Promise.race([
    Promise.all(moving.map((a) => a.finished.catch(() => null))),
    new Promise((r) => setTimeout(r, 1500)),
  ]);
  await frames();
  return null;`;

/**
 * The share of the window (0 to 1) that differs between a picture taken once the page is at rest
 * and one taken a second later. The window is first given another size and then its own back,
 * as the screenshot script does before each picture: that is when a stale frame shows.
 */
export async function unsteadyShare(device: Instance, dir: string, name: string): Promise<number> {
  const window = device.session.driver.manage().window();
  const rect = await window.getRect();
  const size = `return [window.innerWidth, window.innerHeight].join("x");`;
  const own = await device.inPage<string>(size);
  await window.setRect({ width: rect.width - 24, height: rect.height - 24 });
  await window.setRect({ width: rect.width, height: rect.height });
  // The page hears of the size given back a little later, the more so on a busy machine: a picture
  // taken before shows the page laid out for the smaller window, which is no stale frame.
  await untilInPage(device, "the page at the window's size again", size, (now: string) => now === own);
  await device.inPage(settle);
  const first = path.join(dir, `${name}-now.png`);
  const second = path.join(dir, `${name}-later.png`);
  await device.screenshot(first);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  await device.screenshot(second);
  return differingShare(decodePng(readFileSync(first)), decodePng(readFileSync(second)));
}
