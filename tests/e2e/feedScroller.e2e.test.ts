// The feed scroller in WebKitGTK, the host's engine, which has no scroll anchoring of its own: the
// fixture page's feed of 1,000 notes of mixed heights in MiniBrowser, with the very checks the
// chromium test (tests/unit/ui/feedScrollerBrowser.test.ts) makes.
import { afterAll, beforeAll, describe } from "vitest";

import { buildFixturePage } from "../fixture-page/browser";
import { feedScrollerChecks, type RunFeedScenario } from "../fixture-page/feedScrollerChecks";
import { waitFor } from "./app";
import { openFixtureView, type FixtureView } from "./fixtureEngines";
import { startPageServer, type PageServer } from "./pageServer";

describe("the feed scroller in WebKitGTK", () => {
  let server: PageServer;
  let view: FixtureView;

  beforeAll(async () => {
    await buildFixturePage();
    server = await startPageServer(() => undefined);
    view = await openFixtureView("webkitgtk", server);
  });
  afterAll(async () => {
    await view?.close();
    await server?.close();
  });

  const run: RunFeedScenario = async (name, args) => {
    await view.open({ fixture: "feed-bottom" });
    await waitFor("the feed's scenarios", async () =>
      (await view.evaluate<boolean>("return window.__feedScenarios !== undefined")) ? true : undefined,
    );
    return view.evaluate(`return window.__feedScenarios.${name}(...${JSON.stringify(args)})`);
  };

  feedScrollerChecks(run);
});
