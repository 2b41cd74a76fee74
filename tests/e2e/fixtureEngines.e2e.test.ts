// One component of the fixture page in both engines: drawn, laid out alike, pictured at 1024x768.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { buildFixturePage } from "../fixture-page/browser";
import {
  fixtureViewport,
  openFixtureView,
  pngSize,
  type FixtureEngine,
  type FixtureView,
} from "./fixtureEngines";
import { startPageServer, type PageServer } from "./pageServer";

describe("the fixture page in both engines", () => {
  let server: PageServer;
  const views: FixtureView[] = [];

  beforeAll(async () => {
    await buildFixturePage();
    server = await startPageServer(() => undefined);
  });
  afterAll(async () => {
    for (const view of views) await view.close();
    await server?.close();
  });

  // The switch's box comes from the theme's size steps: both engines must lay it out the same.
  const switchBox = `const box = document.querySelector('[role="switch"]').getBoundingClientRect();
    return [Math.round(box.width), Math.round(box.height)];`;

  it.each<FixtureEngine>(["chromium", "webkitgtk"])("draws the shared pieces in %s", async (engine) => {
    const view = await openFixtureView(engine, server);
    views.push(view);
    await view.open({ fixture: "shared-pieces", scheme: "dark" });
    expect(await view.evaluate("return document.documentElement.dataset.theme")).toBe("dark");
    expect(pngSize(await view.screenshot())).toEqual(fixtureViewport);
    const box = await view.evaluate<[number, number]>(switchBox);
    expect(box[0]).toBeGreaterThan(box[1]);
    expect(box[1]).toBeGreaterThan(0);
  });

  it("lays the switch out alike in both engines", async () => {
    const [chromiumBox, webkitBox] = await Promise.all(
      views.map((v) => v.evaluate<[number, number]>(switchBox)),
    );
    expect(webkitBox).toEqual(chromiumBox);
  });
});
