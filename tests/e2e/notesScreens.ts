// Pictures of the real host's notes screen in both schemes at 1024x768 into build/screens/ (a look
// tool, not a test) that the scenarios do not take (screenCapture.ts): a full Notes tab, the empty
// tabs, the reminders panel, search results, an archived project's hint and the date header pushed
// mid-scroll. The light Notes
// tab is also written at half size (notes-small.png, kept as docs/screens/notes.png).
import { readFile } from "node:fs/promises";
import path from "node:path";
import { By } from "selenium-webdriver";

import { launchChromium } from "../fixture-page/browser";
import { waitFor } from "./app";
import { createInstance, type Instance } from "./instance";
import { seedLocalNotebook } from "./seed";
import { screensLanguage, shown } from "../fixture-page/screensLanguage";
import { screensEnv } from "./locales";

/** Lets the page draw what it just changed. */
const settle = () => new Promise((resolve) => setTimeout(resolve, 500));

async function press(device: Instance, english: string) {
  const label = shown(english);
  const button = await waitFor(`the button "${label}"`, async () => {
    const found = await device.session.driver.findElements(
      By.xpath(
        `//button[normalize-space()='${label}' or @aria-label='${label}'] | //*[@role='menuitem'][normalize-space()='${label}']`,
      ),
    );
    return found[0];
  });
  await button.click();
}

/** The release notes a new profile shows once, out of the way. */
async function closeReleaseNotes(device: Instance) {
  await device.waitForText(shown("What's New"));
  await press(device, "Close");
}

async function themed(device: Instance, scheme: "light" | "dark") {
  await device.session.driver.manage().window().setRect({ width: 1024, height: 768 });
  await device.inPage(
    `await window.__pemraSession.getSettingsStore().operations.setThemePref("${scheme}").promise;
     return null;`,
  );
}

/** A notebook of 80 notes over eight days in two projects, some of them open or done tasks. */
async function notebook(name: string): Promise<Instance> {
  const device = await createInstance({ name, env: screensEnv() });
  await seedLocalNotebook(device, { notes: 80, days: 8, projects: ["Work", "Home"] });
  await device.start();
  await closeReleaseNotes(device);
  await device.waitForText("Note 80");
  await device.inPage(
    `const notes = window.__pemraSession.getNotesStore().operations;
     const feed = window.__pemraSession.getFeed("notes").get("state");
     const ids = feed.pages.flatMap((p) => p.notes.map((n) => n.id)).reverse();
     for (const [i, id] of ids.slice(0, 12).entries()) {
       if (i % 3 === 2) continue;
       await notes.toggleTask({ id, isTask: true }).promise;
       if (i % 3 === 1) await notes.toggleDone({ id, isDone: true }).promise;
     }
     for (const [i, id] of ids.slice(2, 5).entries()) {
       await notes.setReminder({ id, reminderAt: Date.now() + (i + 1) * 3_600_000 }).promise;
     }
     return null;`,
  );
  return device;
}

/** Half the picture's size, drawn by chromium. */
async function halfSize(source: string, target: string): Promise<void> {
  const browser = await launchChromium();
  try {
    const page = await browser.newPage({ viewport: { width: 512, height: 384 } });
    const data = (await readFile(source)).toString("base64");
    await page.setContent(
      `<body style="margin:0"><img style="display:block;width:512px;height:384px" src="data:image/png;base64,${data}"></body>`,
    );
    await page.screenshot({ path: target });
  } finally {
    await browser.close();
  }
}

export async function takeNotesScreens(outDir: string): Promise<string[]> {
  const written: string[] = [];
  for (const scheme of ["light", "dark"] as const) {
    const shoot = async (device: Instance, name: string) => {
      await settle();
      const file = path.join(outDir, `host-notes-${name}-${scheme}.png`);
      await device.screenshot(file);
      written.push(file);
    };

    const full = await notebook(`notes-screens-${scheme}`);
    try {
      await themed(full, scheme);
      await shoot(full, "tab");
      if (scheme === "light" && screensLanguage === "en") {
        const small = path.join(outDir, "notes-small.png");
        await halfSize(path.join(outDir, `host-notes-tab-${scheme}.png`), small);
        written.push(small);
      }
      // Mid-scroll: a day's first row 14 px below the top pushes the earlier date's header up.
      await full.inPage(
        `const scroller = document.querySelector(".notes-feed .feed-scroll");
         scroller.scrollTop -= 900;
         await new Promise((r) => setTimeout(r, 300));
         const box = scroller.getBoundingClientRect();
         const row = [...scroller.querySelectorAll(".note-feed-row[data-index]")].find(
           (r) => r.getBoundingClientRect().top - box.top > 100 && r.querySelector(".note-date-rail").textContent !== "",
         );
         scroller.scrollTop += row.getBoundingClientRect().top - box.top - 14;
         return null;`,
      );
      await shoot(full, "date-header");
      await full.inPage(`window.__pemraSession.getUiStore().operations.openReminders(); return null;`);
      await waitFor("three reminders in the panel", async () =>
        (await full.inPage<number>(`return document.querySelectorAll(".feed-panel-row").length;`)) >= 3
          ? true
          : undefined,
      );
      await shoot(full, "reminders");
      await full.inPage(`window.__pemraSession.getUiStore().operations.closeReminders(); return null;`);
      await press(full, "notes.tabs.search");
      await full.session.driver.switchTo().activeElement().sendKeys("Note 7");
      await full.waitForText("Note 79");
      await shoot(full, "search");
      await press(full, "notes.tabs.notes");
      // The Home project, archived and chosen in the sidebar's opened Archived list (as a user
      // chooses it, so the feed shows the project's notes).
      await full.inPage(
        `const db = window.__pemraSession.stateDb;
         const row = [...document.querySelectorAll("[data-project-id]")].find((e) => (e.getAttribute("title") || e.textContent) === "Home");
         const id = row.getAttribute("data-project-id");
         db.ops.projects.archiveProject(id);
         const shown = async (find) => {
           for (let i = 0; i < 50 && !find(); i++) await new Promise((r) => setTimeout(r, 100));
           return find();
         };
         (await shown(() => document.querySelector(".sidebar [aria-expanded=false]"))).click();
         const rows = () => [...document.querySelectorAll(".sidebar .sidebar-row")];
         (await shown(() => rows().find((r) => r.textContent.trim() === "Home"))).click();
         return null;`,
      );
      await full.waitForText(shown("This project is archived"));
      await shoot(full, "archived-hint");
    } finally {
      await full.close();
    }

    const empty = await createInstance({ name: `notes-empty-${scheme}`, env: screensEnv() });
    try {
      await seedLocalNotebook(empty);
      await empty.start();
      await closeReleaseNotes(empty);
      await themed(empty, scheme);
      await empty.waitForText(shown("notes.empty.notes"));
      await shoot(empty, "empty");
      await press(empty, "notes.tabs.todo");
      await empty.waitForText(shown("notes.empty.todo"));
      await shoot(empty, "empty-todo");
      await press(empty, "notes.tabs.done");
      await empty.waitForText(shown("notes.empty.done"));
      await shoot(empty, "empty-done");
    } finally {
      await empty.close();
    }
  }
  return written;
}
