// Pieces whose look depends on the engine, checked in WebKitGTK on the fixture page at 1024x768,
// in Finnish where the words are longest: an address kept whole or broken where it must, the
// resend countdown beside its label, the tag popup clear of the composer's toolbar, the reminder
// dialog's one time format, room above each panel card for its badges, and the members
// confirmations' names.
import { describe, expect, it } from "vitest";

import { fiTranslations } from "../../app/ui/fiTranslations";
import { codeStepAddress, longContactAddress } from "../fixture-page/fixtureAddresses";
import { waitFor } from "./app";
import { fixtureViewForFile } from "./fixtureEngines";

interface Box {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

// Page helpers: where the lines of a text break inside an element (the indexes of the text at which
// a new line starts), and an element's box.
const helpers = `
  const lineStarts = (el, text) => {
    const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    const nodes = [];
    let all = "";
    while (walker.nextNode()) { nodes.push([walker.currentNode, all.length]); all += walker.currentNode.data; }
    const start = all.indexOf(text);
    if (start < 0) return null;
    const tops = [];
    for (let i = start; i < start + text.length; i++) {
      const [node, base] = nodes.findLast(([, b]) => b <= i);
      const range = document.createRange();
      range.setStart(node, i - base);
      range.setEnd(node, i - base + 1);
      tops.push(range.getBoundingClientRect().top);
    }
    return tops.flatMap((top, i) => (i > 0 && top > tops[i - 1] + 2 ? [i] : []));
  };
  const box = (el) => { const r = el.getBoundingClientRect(); return { left: r.left, right: r.right, top: r.top, bottom: r.bottom }; };
`;

describe("layout in WebKitGTK", () => {
  const views = fixtureViewForFile("webkitgtk");
  const open = (fixture: string, lang: "en" | "fi" = "fi") => views.current.open({ fixture, lang });

  /** Runs `body` with the helpers once `ready` (an expression) holds. */
  async function when<T>(ready: string, body: string): Promise<T> {
    await waitFor(ready, async () =>
      (await views.current.evaluate<boolean>(`return Boolean(${ready});`)) ? true : undefined,
    );
    return views.current.evaluate<T>(`${helpers}\n${body}`);
  }

  it("keeps the code screen's address on one line, with the resend countdown beside its label", async () => {
    await open("register-code");
    const placed = await when<{ breaks: number[] | null; label: Box; seconds: Box }>(
      "document.querySelector('.signin-resend-seconds')",
      `return {
        breaks: lineStarts(document.querySelector(".signin-hint"), ${JSON.stringify(codeStepAddress)}),
        label: box(document.querySelector(".signin-resend-label")),
        seconds: box(document.querySelector(".signin-resend-seconds")),
      };`,
    );
    expect(placed.breaks).toEqual([]);
    const gap = placed.seconds.left - placed.label.right;
    expect(gap).toBeGreaterThanOrEqual(0);
    expect(gap).toBeLessThanOrEqual(12);
    const middle = (b: Box) => (b.top + b.bottom) / 2;
    expect(Math.abs(middle(placed.seconds) - middle(placed.label))).toBeLessThan(3);
  });

  it("breaks an address too long for a line where the line ends, not at its hyphen", async () => {
    await open("invite-dialog");
    await when(
      "document.querySelector('[data-verified-contacts] button')",
      `
      document.querySelectorAll("[data-verified-contacts] button")[1].click(); return null;`,
    );
    const address = longContactAddress;
    const breaks = await when<number[] | null>(
      `[...document.querySelectorAll("[role=dialog] div")].some((d) => d.textContent.includes(${JSON.stringify(address)}))`,
      `const warning = [...document.querySelectorAll("[role=dialog] div")].filter((d) => d.textContent.includes(${JSON.stringify(address)})).at(-1);
       return lineStarts(warning, ${JSON.stringify(address)});`,
    );
    // Two lines, the first as full as the line allows: not "bo-" (or a few letters) alone.
    expect(breaks).toHaveLength(1);
    expect(breaks![0]).toBeGreaterThan(address.length / 2);
  });

  it("opens the tag popup above the composer's toolbar when the run is on the first line", async () => {
    await open("tag-popup-composer");
    const placed = await when<{ popup: Box; toolbar: Box; run: Box }>(
      "document.querySelector('.mention-popup-item')",
      `await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
       return {
        popup: box(document.querySelector(".mention-popup")),
        toolbar: box(document.querySelector(".compose-box .editor-toolbar")),
        run: box(document.querySelector(".ProseMirror .suggestion")),
      };`,
    );
    expect(placed.popup.bottom).toBeLessThanOrEqual(placed.toolbar.top);
    expect(placed.popup.left).toBeCloseTo(placed.run.left, 0);
  });

  it.each([
    {
      lang: "fi" as const,
      time: /\(\d{1,2}\.\d{2}\)$/,
      field: /^\d{1,2}\.\d{1,2}\.\d{4}( klo)? \d{1,2}\.\d{2}$/,
    },
    {
      lang: "en" as const,
      time: /\(\d{1,2}:\d{2}\s[AP]M\)$/,
      field: /^\d{1,2}\/\d{1,2}\/\d{4}, \d{1,2}:\d{2}\s[AP]M$/,
    },
  ])("writes the reminder dialog's times in one format, in $lang", async ({ lang, time, field }) => {
    await open("reminder-dialog", lang);
    const shown = await when<{ presets: string[]; field: string }>(
      "document.querySelector('[role=dialog] input')",
      `const buttons = [...document.querySelectorAll("[role=dialog] button")];
       return { presets: buttons.slice(0, -1).map((b) => b.textContent), field: document.querySelector("[role=dialog] input").value };`,
    );
    expect(shown.presets.length).toBeGreaterThan(0);
    for (const preset of shown.presets) expect(preset).toMatch(time);
    expect(shown.field).toMatch(field);
  });

  it("keeps each reminders panel card's pill, hung over its top edge, clear of the card before", async () => {
    await open("reminders-panel");
    const rows = await when<{ card: Box; pill: Box }[]>(
      "document.querySelectorAll('.feed-panel-card .note-pill').length > 2",
      `return [...document.querySelectorAll(".feed-panel-card")]
         .map((c) => ({ card: box(c), pill: box(c.querySelector(".note-pill")) }))
         .sort((a, b) => a.card.top - b.card.top);`,
    );
    for (const [i, row] of rows.entries()) {
      expect(row.pill.top).toBeLessThan(row.card.top);
      expect(row.pill.bottom).toBeGreaterThan(row.card.top);
      if (i > 0) expect(row.pill.top - rows[i - 1]!.card.bottom).toBeGreaterThanOrEqual(6);
    }
  });

  it("draws the names of the members confirmations at weight 600 in the text colour", async () => {
    await open("members-owner");
    const drawn = await when<{ names: string[]; weights: string[]; colours: string[]; text: string }>(
      "document.querySelectorAll('[data-member-id]').length > 1",
      `[...document.querySelectorAll("[data-member-id]")][1].querySelectorAll("button").forEach((b) => {
         if (b.textContent === ${JSON.stringify(fiTranslations.common.remove)}) b.click();
       });
       await new Promise((resolve) => setTimeout(resolve, 100));
       const names = [...document.querySelectorAll("[role=dialog]")].at(-1).querySelectorAll("b, strong");
       const probe = document.createElement("span");
       probe.style.color = "var(--color)";
       document.body.append(probe);
       const text = getComputedStyle(probe).color;
       probe.remove();
       return {
         names: [...names].map((n) => n.textContent),
         weights: [...names].map((n) => getComputedStyle(n).fontWeight),
         colours: [...names].map((n) => getComputedStyle(n).color),
         text,
       };`,
    );
    expect(drawn.names).toEqual(["Bo Lindqvist", "Garden plans"]);
    expect(drawn.weights).toEqual(["600", "600"]);
    expect(drawn.colours).toEqual([drawn.text, drawn.text]);
  });
});
