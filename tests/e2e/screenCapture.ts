// Pictures the end-to-end scenarios take of the screens they pass, for looking at (not a check).
// Off unless PEMRA_SCREENS_DIR names a folder (scripts/screens.sh sets it); then `capture` writes
// `<name>-light.png` and `<name>-dark.png` of the real host's window at 1024x768 there, and gives
// the window back its size and the page its scheme, so the scenario goes on as if nothing happened.
// Devices in chromium are not pictured: the looks that count are the real host's.
import { mkdirSync } from "node:fs";
import path from "node:path";

import { x } from "./app";
import type { Device, Instance } from "./instance";

const size = { width: 1024, height: 768 } as const;

const isHost = (device: Device): device is Instance => "hostPid" in device;

/** The folder the pictures go to, or undefined when no pictures are asked for. */
export function screensDir(): string | undefined {
  return process.env.PEMRA_SCREENS_DIR || undefined;
}

// Sets the scheme (none: keeps it), waits until the page has drawn it and what moves has come to
// rest (finite animations and transitions only: a spinner never ends, so the wait has a limit), and
// answers the scheme now chosen.
const showScheme = (scheme: string | null) => `
  const scheme = ${JSON.stringify(scheme)};
  const settings = window.__pemraSession.getSettingsStore();
  const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  if (scheme !== null) {
    await settings.operations.setThemePref(scheme).promise;
    for (let i = 0; i < 100 && scheme !== "system" && document.documentElement.getAttribute("data-theme") !== scheme; i++) {
      await frames();
    }
  }
  const moving = document.getAnimations().filter((a) => a.effect?.getTiming().iterations !== Infinity);
  await Promise.race([
    Promise.all(moving.map((a) => a.finished.catch(() => null))),
    new Promise((r) => setTimeout(r, 1500)),
  ]);
  await frames();
  return settings.get("state").themePref;`;

// The picture is read from the display, so another instance's window lying over this one (the
// sharing scenario runs two) would be pictured too: this one is brought to the top first.
async function raise(device: Instance): Promise<void> {
  const pid = device.hostPid();
  if (pid === undefined) return;
  const ids = await x("xdotool", "search", "--onlyvisible", "--pid", String(pid)).then(
    (out) => out.split("\n").filter(Boolean),
    () => [], // xdotool exits 1 when nothing matches
  );
  for (const id of ids) await x("xdotool", "windowactivate", "--sync", id);
}

/**
 * Pictures what `device` shows as `name` in both schemes (once it shows the text `shows`, when
 * given), when pictures are asked for; a no-op otherwise and for a device in chromium.
 */
export async function capture(device: Device, name: string, shows?: string): Promise<void> {
  const dir = screensDir();
  if (dir === undefined || !isHost(device)) return;
  mkdirSync(dir, { recursive: true });
  if (shows !== undefined) await device.waitForText(shows);
  const window = device.session.driver.manage().window();
  const before = await window.getRect();
  const resized = before.width !== size.width || before.height !== size.height;
  if (resized) await window.setRect(size);
  await raise(device);
  const themePref = await device.inPage<unknown>(showScheme(null));
  if (typeof themePref !== "string")
    throw new Error(`no scheme to picture ${name} in: ${JSON.stringify(themePref)}`);
  try {
    for (const scheme of ["light", "dark"] as const) {
      await device.inPage(showScheme(scheme));
      await device.screenshot(path.join(dir, `${name}-${scheme}.png`));
    }
  } finally {
    await device.inPage(showScheme(themePref));
    if (resized) await window.setRect({ width: before.width, height: before.height });
  }
}
