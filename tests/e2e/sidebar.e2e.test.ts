// The sidebar in the real host: the collapsed sidebar is 36 px wide, also after a restart, with the
// projects in their order; the dialogs it and the screens beside it open are drawn at rest.
import { mkdirSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { repoRoot, waitFor } from "./app";
import { devicesForFile } from "./devices";
import type { Instance } from "./instance";
import { pressKeys } from "./keyboard";
import { untilInPage } from "./pageCondition";
import { element, pressButton, pressRole, pressText } from "./pageInput";
import { markReleaseNotesSeen, seedLocalNotebook } from "./seed";
import { unsteadyShare } from "./steadyPicture";

const projectNames = `return [...document.querySelectorAll("[data-project-id]")].map((e) => e.getAttribute("title") || e.textContent);`;
const sidebarWidth = `return document.querySelector(".sidebar").getBoundingClientRect().width;`;

// Each dialog a local notebook opens, as the window shows it. The host runs as on a display
// without a GPU whose web view has its buffer sharing on (a user's machine, not the test
// script's switch), where the web view composited through software GL and showed stale frames.
const dialogs: [string, (device: Instance) => Promise<void>][] = [
  ["the new project dialog", (d) => pressButton(d, "+ Add Project")],
  ["the project's edit dialog", (d) => projectMenu(d, "Edit")],
  ["the project's delete confirmation", (d) => projectMenu(d, "Delete Project")],
  ["the reminder dialog", (d) => noteMenu(d, "Set reminder")],
  ["the move dialog", (d) => noteMenu(d, "Move to project")],
  ["the note's delete confirmation", (d) => noteMenu(d, "Delete")],
  ["the release notes", (d) => pressButton(d, "What's New")],
  ["the notebook's delete confirmation", (d) => pressButton(d, "Delete notebook")],
];

async function projectMenu(device: Instance, item: string): Promise<void> {
  const row = await element(device, `//*[@data-project-id and normalize-space()='Work']`, "the project row");
  await device.session.driver.actions().contextClick(row).perform();
  await pressRole(device, "menuitem", item);
}

async function noteMenu(device: Instance, item: string): Promise<void> {
  await device.inPage(
    `[...document.querySelectorAll("[data-note-id]")].find((c) => c.textContent.includes("Note 2"))
       .querySelector(".note-actions-button").click(); return null;`,
  );
  await pressRole(device, "menuitem", item);
}

const dialogShown = `return document.querySelectorAll("[role=dialog], [role=alertdialog]").length;`;

describe("the sidebar in the real host", () => {
  const devices = devicesForFile();

  it("stays collapsed at 36 px across a restart", async () => {
    const device = await devices.create({ name: "sidebar" });
    await seedLocalNotebook(device, { projects: ["Work", "Home", "Trip"] });
    await device.start();
    await device.waitForText("Trip");
    expect(await device.inPage<string[]>(projectNames)).toEqual(["Work", "Home", "Trip"]);
    expect(await device.inPage<number>(sidebarWidth)).toBe(200);

    await device.inPage(`document.querySelector(".sidebar-toggle").click(); return null;`);
    await waitFor("the collapsed width", async () =>
      (await device.inPage<number>(sidebarWidth)) === 36 ? true : undefined,
    );

    await device.restart();
    await waitFor("the sidebar after the restart", async () =>
      (await device.inPage<string[]>(projectNames)).length === 3 ? true : undefined,
    );
    expect(await device.inPage<number>(sidebarWidth)).toBe(36);
    expect(await device.inPage<string[]>(projectNames)).toEqual(["Work", "Home", "Trip"]);
  });

  it("draws every dialog at rest: a picture a second later shows the same", async () => {
    const device = await devices.create({ name: "dialogs", env: { WEBKIT_DISABLE_DMABUF_RENDERER: "0" } });
    await seedLocalNotebook(device, { projects: ["Work"], notes: 3 });
    await markReleaseNotesSeen(device);
    await device.start();
    await device.waitForText("Note 3");
    await device.session.driver.manage().window().setRect({ width: 1024, height: 768 });
    const unsteady: Record<string, number> = {};
    const pictures = path.join(repoRoot, "build", "e2e", "dialog-pictures");
    mkdirSync(pictures, { recursive: true });
    for (const [name, open] of dialogs) {
      if (name === "the release notes") {
        await pressText(device, "Settings");
        await device.waitForText("What's New");
      }
      await open(device);
      await untilInPage(device, `${name} shown`, dialogShown, (n: number) => n > 0);
      // The pictures stay in build/e2e/dialog-pictures/ for a look when this fails.
      const share = await unsteadyShare(device, pictures, name.replace(/\W+/g, "-"));
      // A blinking caret or a minute ticking over in a label changes far less than 1 %; a stale frame
      // of the screen before changes a tenth of the window and more.
      if (share > 0.01) unsteady[name] = share;
      await pressKeys(device, "Escape");
      await untilInPage(device, `${name} closed`, dialogShown, (n: number) => n === 0);
    }
    expect(unsteady).toEqual({});
  });
});
