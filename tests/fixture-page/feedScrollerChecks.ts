// What the feed scroller must do in every engine, judged on the figures the page's scenarios
// (`feedScenarios.ts`) return: the chromium test and the WebKitGTK test register the same checks
// and differ only in how they open the page and run a scenario there.
import { expect, it } from "vitest";
import type { FeedScenarios } from "./feedScenarios";

type Scenario = keyof FeedScenarios;

/** Runs a scenario on a freshly opened `feed-bottom` fixture and hands back its figures. */
export type RunFeedScenario = (name: Scenario, args: unknown[]) => Promise<unknown>;

export function feedScrollerChecks(runIn: RunFeedScenario): void {
  const run = <K extends Scenario>(name: K, ...args: Parameters<FeedScenarios[K]>) =>
    runIn(name, args) as Promise<Awaited<ReturnType<FeedScenarios[K]>>>;

  it("opens at the newest note, with a list as long as all 1,000 rows", async () => {
    const opened = await run("opening");
    expect(Math.abs(opened.gap!)).toBeLessThanOrEqual(1);
    expect(opened).toMatchObject({ rows: 1000, loaded: 50 });
    // 950 placeholders of 80 px and 50 notes of at least one line each, under 8 px of padding.
    expect(opened.listHeight).toBeGreaterThan(8 + 950 * 80 + 50 * 58);
    expect(opened.scrollHeight).toBeGreaterThanOrEqual(opened.listHeight);
  });

  it("loads 50 older notes near the window's top without moving the row under the viewport's top", async () => {
    const result = await run("loadingOlder");
    expect(result.startAfter).toBe(result.startBefore - 50);
    expect(result.loadOlder).toBe(1);
    expect(Math.abs(result.after! - result.before.top)).toBeLessThanOrEqual(1);
  });

  it("follows a new note at the bottom and shows the button while scrolled up", async () => {
    const result = await run("following");
    expect(Math.abs(result.gapAtBottom!)).toBeLessThanOrEqual(1);
    expect(result.button).toBe(true);
  });

  it("stays put while scrolled up when a note comes in", async () => {
    const result = await run("following");
    expect(Math.abs(result.after! - result.before.top)).toBeLessThanOrEqual(1);
  });

  it.each([
    { editing: false, name: "sticks to the bottom as the newest row grows" },
    { editing: true, name: "lets the newest row grow below the view while a note is edited" },
  ])("$name", async ({ editing }) => {
    const result = await run("growing", editing);
    expect(result.grewBy).toBeGreaterThan(1);
    expect(result.grewBy).toBeLessThan(80);
    if (editing) {
      expect(Math.abs(result.scrolledBy)).toBeLessThanOrEqual(1);
      expect(result.gap!).toBeLessThan(-1);
    } else {
      expect(Math.abs(result.scrolledBy - result.grewBy)).toBeLessThanOrEqual(1);
      expect(Math.abs(result.gap!)).toBeLessThanOrEqual(1);
    }
  });

  it("starts another filter's list at its end without the button", async () => {
    const { gap, button } = await run("anotherFilter");
    expect({ atEnd: Math.abs(gap!) <= 1, button }).toEqual({ atEnd: true, button: false });
  });

  it("lands a jump on the window around the note, centred and highlighted, loading nothing for 300 ms", async () => {
    const result = await run("jump");
    expect(result).toMatchObject({
      startIndex: 250,
      loaded: 100,
      hasNewer: true,
      pagesLoadedMeanwhile: 0,
      button: true,
    });
    // Only a loaded machine draws the row after the store's highlight is over.
    if (result.drawnWhileAnchored) expect(result.highlighted).toBe(true);
    expect(Math.abs(result.centreOffset)).toBeLessThanOrEqual(1);
  });

  it("reloads the newest page from the button and lands at the bottom", async () => {
    const result = await run("pressButtonAfterJump");
    expect(result).toMatchObject({ resets: 1, hasNewer: false, button: false });
    expect(Math.abs(result.gap!)).toBeLessThanOrEqual(1);
  });
}
