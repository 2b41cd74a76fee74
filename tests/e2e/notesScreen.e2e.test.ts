// The notes screen in the real host (and the product page in chromium): the floating date header
// handed over across a day boundary while scrolling up, the feed opened at its very end and kept
// there as the composer's editor comes, older notes put in without moving the view, a first run of the local notebook (the guide, a note with a tag sent from the composer,
// the unsent text kept across a restart), tasks with archiving and a reminder, and picked images
// through the viewer.
import { copyFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { By, Key } from "selenium-webdriver";
import { describe, expect, it } from "vitest";
import { repoRoot, waitFor, x } from "./app";
import { devicesForFile } from "./devices";
import type { ChromiumDevice } from "./chromium";
import type { Device, Instance } from "./instance";
import { capture } from "./screenCapture";
import { pressButton } from "./pageInput";
import { markReleaseNotesSeen, seedLocalNotebook } from "./seed";

const devices = devicesForFile();

/** In-page helpers: two frames, and the tops of the rendered rows relative to the list's viewport. */
const pageHelpers = `
  const scroller = document.querySelector(".notes-feed .feed-scroll");
  const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const rowTop = (index) => {
    const row = scroller.querySelector('[data-index="' + index + '"]');
    return row ? row.getBoundingClientRect().top - scroller.getBoundingClientRect().top : null;
  };
  const header = () => {
    const h = document.querySelector(".notes-date-header");
    const m = h && /translateY\\((-?[\\d.]+)px\\)/.exec(h.style.transform);
    return { text: h ? h.textContent : null, shift: m ? -Number(m[1]) : 0 };
  };
`;

interface Step {
  top: number | null;
  text: string | null;
  shift: number;
}

async function feedShown(device: Instance, rows: number) {
  await waitFor(`${rows} rows in the feed`, async () =>
    (await device.inPage<number>(`return document.querySelectorAll(".notes-feed .note-feed-row").length;`)) >=
    rows
      ? true
      : undefined,
  );
}

describe("the feed of a notebook of 1,000 notes over 30 days", () => {
  it("hands the header to the earlier date as a day's first row comes down, which pushes it first", async () => {
    const device = await devices.create({ name: "date-header" });
    const now = Date.now();
    const seeded = await seedLocalNotebook(device, { notes: 1000, days: 30, now });
    // The first note of a day in the middle of the notebook, from the seed's even spread.
    const span = 30 * 86_400_000;
    const day = (i: number) => new Date(Math.round(now - span + (span * i) / 999)).toDateString();
    const first = Array.from({ length: 200 }, (_v, k) => 400 + k).find((i) => day(i) !== day(i - 1))!;
    await device.start();
    await feedShown(device, 10);
    const result = await device.inPage<{
      boundary: number;
      earlier: string;
      later: string;
      steps: Step[];
    }>(`${pageHelpers}
      // The feed jumps there and centres it (the window loaded around it, so the walk below
      // loads nothing older).
      const noteId = ${JSON.stringify(seeded.noteIds[first])};
      await window.__pemraSession.getFeed("notes").operations.jumpTo({ noteId, filter: { archived: false } }).promise;
      let start;
      for (let i = 0; i < 100 && start === undefined; i++) {
        await frames();
        start = document.querySelector('.note-feed-row[data-index="${first}"]');
      }
      await new Promise((r) => setTimeout(r, 600));
      const boundary = ${first};
      const later = start.querySelector(".note-date-rail").textContent;
      // Down until that row is 60 px above the top, then slowly up past it.
      scroller.scrollTop += rowTop(boundary) + 60;
      await frames();
      const steps = [];
      for (let i = 0; i < 50; i++) {
        scroller.scrollTop -= 3;
        await frames();
        steps.push({ top: rowTop(boundary), ...header() });
      }
      // The earlier day's label: the header's text once the boundary row is well below the top.
      return { boundary, later, earlier: header().text, steps };
    `);
    expect(result).not.toHaveProperty("thrown");
    const { boundary, earlier, later, steps } = result;
    expect(boundary).toBeGreaterThan(0);
    expect(earlier).not.toBe(later);
    // One handover, no flicker back.
    const texts = steps.map((s) => s.text);
    const handover = texts.indexOf(earlier);
    expect(handover).toBeGreaterThan(0);
    expect(texts.slice(0, handover).every((t) => t === later)).toBe(true);
    expect(texts.slice(handover).every((t) => t === earlier)).toBe(true);
    for (const { top, text, shift } of steps) {
      expect(top).not.toBeNull();
      // The header works from the list's measured rows, the check from the drawn ones: within a
      // few pixels of the handover either date may show.
      if (Math.abs(top! + 28) <= 4) continue;
      // Further than 28 px above the top: the later date, not moved.
      if (top! <= -28) expect({ text, shift }).toEqual({ text: later, shift: 0 });
      // Coming down into the top 28 px: the earlier date, pushed up by the boundary row.
      if (top! > -28 && top! < 28) {
        expect(text).toBe(earlier);
        // The header works from the list's measured rows, the check from the drawn ones.
        expect(Math.abs(shift - (28 - top!))).toBeLessThanOrEqual(4);
      }
      // Below it: the earlier date at rest (within the same few pixels between measured and drawn).
      if (top! >= 28) {
        expect(text).toBe(earlier);
        expect(shift).toBeLessThanOrEqual(Math.max(0, 28 + 4 - top!));
      }
    }
  });

  it("opens at the end, stays there as the composer's editor comes, and keeps the row under the top in place when older notes are put in", async () => {
    const device = await devices.create({ name: "load-older" });
    await seedLocalNotebook(device, { notes: 1000, days: 30 });
    await device.start();
    await feedShown(device, 10);
    // The editor is made after the first screen, in place of its stand-in.
    const fromEnd = await device.inPage<number>(`${pageHelpers}
      while (!document.querySelector(".compose-editor .ProseMirror").editor) await frames();
      await frames();
      return scroller.scrollHeight - scroller.scrollTop - scroller.clientHeight;`);
    expect(fromEnd).toBeLessThan(1);
    // First, near the bottom: the scroll-to-bottom button shows only once the view is away from
    // the end, and never lies over a card's menu button, task strip or pills.
    const shown = await device.inPage<{ shown: number; covered: string[] }>(`${pageHelpers}
      const button = document.querySelector(".notes-feed .scroll-to-bottom");
      const end = scroller.scrollHeight - scroller.clientHeight;
      const covered = [];
      let shown = 0;
      for (let up = 0; up <= 400; up += 10) {
        scroller.scrollTop = end - up;
        await frames();
        if (!button.hasAttribute("data-visible")) continue;
        if (up < 80) covered.push(up + " px up: shown at the end");
        shown++;
        const b = button.getBoundingClientRect();
        for (const part of scroller.querySelectorAll(".note-actions-button, .note-task-strip, .note-pill")) {
          const p = part.getBoundingClientRect();
          if (p.left < b.right && b.left < p.right && p.top < b.bottom && b.top < p.bottom)
            covered.push(up + " px up: " + part.className);
        }
      }
      scroller.scrollTop = end;
      await frames();
      return { shown, covered };`);
    expect(shown.shown).toBeGreaterThan(0);
    expect(shown.covered).toEqual([]);
    // Up in steps, one script each, watching ten frames after each step for older notes put in.
    const prepends: { before: number; after: number | null }[] = [];
    for (let step = 0; step < 150 && prepends.length < 2; step++) {
      const seen = await device.inPage<{ before: number; after: number | null }[]>(`${pageHelpers}
        const feed = window.__pemraSession.getFeed("notes");
        const sample = () => ({
          start: feed.get("state").startIndex,
          rows: [...scroller.querySelectorAll(".note-feed-row[data-index]")].map((row) => ({
            index: Number(row.dataset.index),
            top: row.getBoundingClientRect().top - scroller.getBoundingClientRect().top,
          })),
        });
        scroller.scrollTop -= 150;
        const seen = [];
        let last = sample();
        for (let f = 0; f < 10; f++) {
          await new Promise((r) => requestAnimationFrame(r));
          const now = sample();
          if (now.start < last.start) {
            const anchor = last.rows.find((r) => r.top >= 0);
            if (anchor === undefined) throw new Error("no loaded row under the top before the prepend");
            const again = now.rows.find((r) => r.index === anchor.index);
            seen.push({ before: anchor.top, after: again ? again.top : null });
          }
          last = now;
        }
        return seen;
      `);
      expect(seen).not.toHaveProperty("thrown");
      prepends.push(...seen);
    }
    expect(prepends.length).toBe(2);
    for (const { before, after } of prepends) {
      expect(after).not.toBeNull();
      expect(Math.abs(after! - before)).toBeLessThanOrEqual(1);
    }
  });
});

const cardTexts = `return [...document.querySelectorAll(".notes-feed .note-feed-row .note-content")].map((e) => e.textContent);`;

type Engine = "host" | "chromium";

/** Presses and keys the same way in both engines; elements are found by XPath. */
interface Ui {
  click(xpath: string): Promise<void>;
  /** Typed into the focused element. */
  type(text: string): Promise<void>;
  sendWithCtrlEnter(): Promise<void>;
  enter(): Promise<void>;
}

const button = (label: string) =>
  `(//button[normalize-space()='${label}' or @aria-label='${label}'] | //*[@role='menuitem'][normalize-space()='${label}'])`;
const cardPart = (text: string, part: string) =>
  `//div[contains(@class,'note-feed-row')][.//*[contains(@class,'note-content')][normalize-space()='${text}']]//*[contains(@class,'${part}')]`;

async function start(engine: Engine, name: string): Promise<{ device: Device; ui: Ui }> {
  if (engine === "chromium") {
    const device = await devices.chromium({ name });
    return { device, ui: chromiumUi(device) };
  }
  const device = await devices.create({ name });
  return { device, ui: hostUi(device) };
}

function hostUi(device: Instance): Ui {
  const driver = () => device.session.driver;
  return {
    async click(xpath) {
      const element = await waitFor(xpath, async () => (await driver().findElements(By.xpath(xpath)))[0]);
      await element.click();
    },
    type: (text) => driver().actions().sendKeys(text).perform(),
    sendWithCtrlEnter: () =>
      driver().actions().keyDown(Key.CONTROL).sendKeys(Key.ENTER).keyUp(Key.CONTROL).perform(),
    enter: () => driver().actions().sendKeys(Key.ENTER).perform(),
  };
}

function chromiumUi(device: ChromiumDevice): Ui {
  return {
    click: (xpath) => device.page.locator(`xpath=${xpath}`).first().click(),
    type: (text) => device.page.keyboard.type(text),
    sendWithCtrlEnter: () => device.page.keyboard.press("Control+Enter"),
    enter: () => device.page.keyboard.press("Enter"),
  };
}

/** Presses a tab and waits until it is the one shown. */
async function showTab(device: Device, ui: Ui, name: string) {
  await ui.click(button(name));
  await waitFor(`the ${name} tab`, async () =>
    (await device.inPage<string>(
      `return document.querySelector("[role=tab][aria-selected=true]")?.textContent ?? "";`,
    )) === name
      ? true
      : undefined,
  );
}

/** The release notes a new profile shows once, out of the way. */
async function closeReleaseNotes(device: Device, ui: Ui) {
  await device.waitForText("What's New");
  await ui.click(button("Close"));
}

const pageHas = (device: Device, selector: string) =>
  waitFor(
    selector,
    async () =>
      (await device.inPage<boolean>(
        `return document.querySelector(${JSON.stringify(selector)}) !== null;`,
      )) || undefined,
  );

describe.each(["host", "chromium"] as const)("a first run without an account (%s)", (engine) => {
  it("shows the guide, sends a note with a tag and keeps the unsent text across a restart", async () => {
    const { device, ui } = await start(engine, `first-run-${engine}`);
    await device.start();
    await device.waitForText("Pemra");
    expect(await device.route()).toBe("/login");
    await capture(device, "login");
    await ui.click(button("Try without an account"));
    await waitFor("the guide's seven notes", async () =>
      (await device.inPage<string[]>(cardTexts)).length === 7 ? true : undefined,
    );
    expect(await device.route()).toBe("/notes");
    // All of them in the guide's own project, which the sidebar lists, each card with its pill.
    expect(
      await device.inPage<string[]>(
        `return [...document.querySelectorAll(".note-pill[data-pill=project]")].map((p) => p.textContent);`,
      ),
    ).toEqual(Array(7).fill("Guide"));
    expect(
      await device.inPage<boolean>(
        `return [...document.querySelectorAll(".sidebar [data-project-id]")].some((r) => r.textContent === "Guide");`,
      ),
    ).toBe(true);
    await capture(device, "notes-guide");

    await ui.click("//*[contains(@class,'compose-editor')]//*[contains(@class,'ProseMirror')]");
    await ui.type("Hello #wor");
    await pageHas(device, ".mention-popup");
    await capture(device, "tag-popup");
    await ui.enter();
    await pageHas(device, ".compose-editor mention");
    await ui.sendWithCtrlEnter();
    await waitFor("the sent note as the last row", async () => {
      const texts = await device.inPage<string[]>(cardTexts);
      return texts.length === 8 && texts[7]!.startsWith("Hello") ? true : undefined;
    });
    // The new card at the bottom of the view.
    await waitFor(
      "the view at the bottom",
      async () =>
        (await device.inPage<boolean>(
          `const s = document.querySelector(".notes-feed .feed-scroll");
         return s.scrollHeight - s.scrollTop - s.clientHeight < 2;`,
        )) || undefined,
    );

    // A fresh box on the new, empty draft after the send.
    await ui.click("//*[contains(@class,'compose-editor')]//*[contains(@class,'ProseMirror')]");
    await ui.type("not sent yet");
    // The draft is saved a moment after the last key.
    await new Promise((resolve) => setTimeout(resolve, 1500));
    await device.restart();
    await waitFor("the notes after the restart", async () =>
      (await device.inPage<string[]>(cardTexts)).some((t) => t.startsWith("Hello")) ? true : undefined,
    );
    await device.waitForText("not sent yet");
  });
});

describe.each(["host", "chromium"] as const)("tasks, archiving and a reminder (%s)", (engine) => {
  it("makes a note a task, then done, archives it, and sets a reminder on another", async () => {
    const { device, ui } = await start(engine, `tasks-${engine}`);
    await seedLocalNotebook(device, { notes: 3 });
    await device.start();
    await closeReleaseNotes(device, ui);
    await device.waitForText("Note 3");
    await capture(device, "notes");

    await ui.click(cardPart("Note 3", "note-task-strip"));
    await showTab(device, ui, "Todo");
    await waitFor("the task on Todo", async () =>
      (await device.inPage<string[]>(cardTexts)).join() === "Note 3" ? true : undefined,
    );
    await capture(device, "notes-todo");
    await ui.click(cardPart("Note 3", "note-task-strip"));
    await showTab(device, ui, "Done");
    await waitFor("the done task on Done", async () =>
      (await device.inPage<string[]>(cardTexts)).join() === "Note 3" ? true : undefined,
    );
    await capture(device, "notes-done");

    await showTab(device, ui, "Notes");
    await ui.click(button("Filter options"));
    await ui.click(button("Archive completed tasks"));
    await device.waitForText("Archive 1 completed task matching the current filter?");
    await capture(device, "notes-archive-confirm");
    await ui.click(`//*[@role='dialog']//button[normalize-space()='Archive']`);
    await waitFor("the archived task gone from Notes", async () =>
      (await device.inPage<string[]>(cardTexts)).join() === "Note 1,Note 2" ? true : undefined,
    );
    await showTab(device, ui, "Done");
    await waitFor("the archived task still on Done", async () =>
      (await device.inPage<string[]>(cardTexts)).join() === "Note 3" ? true : undefined,
    );

    await showTab(device, ui, "Notes");
    await ui.click(cardPart("Note 2", "note-actions-button"));
    await ui.click(button("Set reminder"));
    await capture(device, "reminder-menu", "In 1 hour");
    await ui.click("//button[starts-with(normalize-space(), 'In 1 hour')]");
    await pageHas(device, ".note-pill[data-pill=reminder]");
    await capture(device, "notes-reminder");
    await waitFor(
      "Reminders with 1 in the sidebar",
      async () =>
        (await device.inPage<boolean>(
          `return [...document.querySelectorAll(".sidebar *")].some((e) => e.textContent === "Reminders1" || (e.textContent.startsWith("Reminders") && e.textContent.endsWith("1") && e.children.length <= 3));`,
        )) || undefined,
    );
  });
});

describe("searching a notebook of 300 notes", () => {
  it("draws the newest 50 results, and more once the list's end comes into view", async () => {
    const device = await devices.create({ name: "search" });
    await seedLocalNotebook(device, { notes: 300, days: 30 });
    await markReleaseNotesSeen(device);
    await device.start();
    await feedShown(device, 10);
    await pressButton(device, "Search");
    await device.session.driver.switchTo().activeElement().sendKeys("Note");
    const results = () =>
      device.inPage<{ count: number; first: string }>(
        `const rows = document.querySelectorAll(".search-result");
         return { count: rows.length, first: rows[0] ? rows[0].textContent : "" };`,
      );
    await waitFor("the first page of results", async () => ((await results()).count > 0 ? true : undefined));
    expect(await results()).toMatchObject({ count: 50, first: expect.stringContaining("Note 300") });
    await device.inPage(`document.querySelector(".search-results-end").scrollIntoView(); return null;`);
    await waitFor("the next page of results", async () =>
      (await results()).count >= 100 ? true : undefined,
    );
  });
});

// Two PNGs of different sizes: pictures the repository keeps anyway.
const pictures = ["docs/screens/login.png", "docs/screens/tag-popup.png"];

describe("images in the real host", () => {
  it("sends two picked images, shows them in the viewer, copies one as a PNG and deletes one", async () => {
    const device = await devices.create({ name: "images" });
    const ui = hostUi(device);
    await seedLocalNotebook(device, { notes: 1 });
    const files = pictures.map((picture, i) => {
      const file = path.join(device.profile.root, `picture-${i + 1}.png`);
      copyFileSync(path.join(repoRoot, picture), file);
      return file;
    });
    writeFileSync(device.dialogQueue, `${JSON.stringify(files)}\n`);
    await device.start();
    await closeReleaseNotes(device, ui);
    await device.waitForText("Note 1");

    await ui.click(button("Attach images"));
    await waitFor("two thumbnails", async () =>
      (await device.inPage<number>(`return document.querySelectorAll("img[alt^='picture-']").length;`)) === 2
        ? true
        : undefined,
    );
    await capture(device, "composer-images");
    await ui.click("//*[contains(@class,'compose-editor')]//*[contains(@class,'ProseMirror')]");
    await ui.type("Two pictures");
    await ui.sendWithCtrlEnter();
    await waitFor("two tiles on the sent card", async () =>
      (await device.inPage<number>(
        `const row = [...document.querySelectorAll(".notes-feed .note-feed-row")].find((r) => r.textContent.includes("Two pictures"));
         return row ? row.querySelectorAll(".note-tile img").length : 0;`,
      )) === 2
        ? true
        : undefined,
    );

    const counter = `return document.querySelector(".attachment-viewer-counter")?.textContent ?? null;`;
    const scale = `const m = /scale\\(([\\d.]+)\\)/.exec(document.querySelector(".attachment-viewer-image")?.style.transform ?? "");
      return m ? Number(m[1]) : null;`;
    const waitValue = <T>(what: string, script: string, wanted: T) =>
      waitFor(what, async () => ((await device.inPage<T>(script)) === wanted ? true : undefined));
    await ui.click(
      `(//div[contains(@class,'note-feed-row')][contains(., 'Two pictures')]//button[contains(@class,'note-tile')])[1]`,
    );
    await waitValue("the viewer at 1 / 2", counter, "1 / 2");
    await capture(device, "viewer");
    const driver = device.session.driver;
    const key = (k: string) => driver.actions().sendKeys(k).perform();
    await key(Key.ARROW_RIGHT);
    await waitValue("the second image", counter, "2 / 2");
    await key(Key.ARROW_LEFT);
    await waitValue("the first image again", counter, "1 / 2");
    await key("+");
    await waitValue("zoomed in", scale, 1.25);
    await key("-");
    await waitValue("zoomed out", scale, 1);
    await key("+");
    await key("0");
    await waitValue("the zoom reset", scale, 1);

    await driver.actions().keyDown(Key.CONTROL).sendKeys("c").keyUp(Key.CONTROL).perform();
    await waitFor("a PNG on the clipboard", async () =>
      (await x("xclip", "-selection", "clipboard", "-t", "TARGETS", "-o").catch(() => ""))
        .split("\n")
        .includes("image/png")
        ? true
        : undefined,
    );

    await key(Key.DELETE);
    // The confirmation's button, over the viewer.
    await ui.click(`(//*[@role='dialog']//button[normalize-space()='Delete'])[last()]`);
    await waitFor("one tile left", async () =>
      (await device.inPage<number>(
        `const row = [...document.querySelectorAll(".notes-feed .note-feed-row")].find((r) => r.textContent.includes("Two pictures"));
         return row ? row.querySelectorAll(".note-tile").length : -1;`,
      )) === 1
        ? true
        : undefined,
    );
  });
});
