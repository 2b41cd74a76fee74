// Images made into PNG for the clipboard by each engine's own decoders and encoders: the fixture
// page's probe in chromium and in WebKitGTK, the engine of the host's web view.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { buildFixturePage } from "../fixture-page/browser";
import type { PngProbeResult } from "../fixture-page/noteDialogFixtures";
import { openFixtureView, type FixtureEngine, type FixtureView } from "./fixtureEngines";
import { startPageServer, type PageServer } from "./pageServer";

let server: PageServer;
beforeAll(async () => {
  await buildFixturePage();
  server = await startPageServer(() => undefined);
});
afterAll(async () => {
  await server?.close();
});

describe.each<FixtureEngine>(["chromium", "webkitgtk"])("toPngBlob in %s", (engine) => {
  let view: FixtureView;
  beforeAll(async () => {
    view = await openFixtureView(engine, server);
    await view.open({ fixture: "png-probe" });
  });
  afterAll(async () => {
    await view?.close();
  });

  const probe = (kind: "jpeg" | "png", refuseFetch = false) =>
    view.evaluate<PngProbeResult>(`return window.pngProbe("${kind}", ${refuseFetch});`);

  it("turns a JPEG into a PNG of the same size", async () => {
    expect(await probe("jpeg")).toEqual({ type: "image/png", width: 300, height: 200, unchanged: false });
  });

  it("gives a PNG back unchanged", async () => {
    expect(await probe("png")).toEqual({ type: "image/png", width: 300, height: 200, unchanged: true });
  });

  it.each(["jpeg", "png"] as const)(
    "decodes a %s through an image when the page may not fetch it",
    async (kind) => {
      expect(await probe(kind, true)).toMatchObject({ type: "image/png", width: 300, height: 200 });
    },
  );
});
