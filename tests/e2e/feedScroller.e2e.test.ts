// The feed scroller in WebKitGTK, the host's engine, which has no scroll anchoring of its own: the
// fixture page's feed of 1,000 notes of mixed heights in MiniBrowser, with the very checks the
// chromium test (tests/unit/ui/feedScrollerBrowser.test.ts) makes.
import { describe } from "vitest";

import { feedScrollerChecks, type RunFeedScenario } from "../fixture-page/feedScrollerChecks";
import { waitFor } from "./app";
import { fixtureViewForFile } from "./fixtureEngines";

describe("the feed scroller in WebKitGTK", () => {
  const views = fixtureViewForFile("webkitgtk");

  const run: RunFeedScenario = async (name, args) => {
    const view = views.current;
    await view.open({ fixture: "feed-bottom" });
    await waitFor("the feed's scenarios", async () =>
      (await view.evaluate<boolean>("return window.__feedScenarios !== undefined")) ? true : undefined,
    );
    return view.evaluate(`return window.__feedScenarios.${name}(...${JSON.stringify(args)})`);
  };

  feedScrollerChecks(run);
});
