// Screenshot shrinking in WebKitGTK, the engine of the host's web view: the page's own way (the
// engine's decoders and encoders) on the fixture page over local HTTP in the engine's MiniBrowser,
// and the host's way in the application's own window, the way its bug report dialog shrinks.
import { readFile } from "node:fs/promises";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import path from "node:path";
import type { WebDriver } from "selenium-webdriver";
import { afterAll, beforeAll, describe, it } from "vitest";
import { buildFixturePage, fixtureOutDir } from "../fixture-page/browser";
import { shrinkCases, shrinkSources } from "../fixture-page/shrinkCases";
import type { ShrinkResult } from "../fixture-page/shrinkProbe";
import { makeProfile, repoRoot, startDriverSession, type DriverSession } from "./app";
import { startMiniBrowser } from "./miniBrowser";
import { bundlePage } from "./pageBundle";

const types: Record<string, string> = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };

/** The table of cases against the probe on the page `driver()` drives. */
function shrinkCasesIn(driver: () => WebDriver) {
  it.each(shrinkCases.map(([name, check], i) => [name, shrinkSources[i]!, check] as const))(
    "%s",
    async (_name, source, check) => {
      const result = await driver().executeAsyncScript<ShrinkResult | { thrown: string }>(
        `const done = arguments[arguments.length - 1];
         window.shrinkProbe(arguments[0]).then(done, (e) => done({ thrown: String(e && e.message) }));`,
        source,
      );
      if ("thrown" in result) throw new Error(result.thrown);
      check(result);
    },
  );
}

describe("shrinkScreenshot in WebKitGTK", () => {
  let server: Server;
  let browser: Awaited<ReturnType<typeof startMiniBrowser>>;
  beforeAll(async () => {
    await buildFixturePage();
    server = createServer((request, response) => {
      const rel = path.normalize(decodeURIComponent(new URL(request.url ?? "/", "http://x").pathname));
      const file = path.join(fixtureOutDir, rel);
      if (!file.startsWith(fixtureOutDir + path.sep)) return void response.writeHead(404).end();
      readFile(file).then(
        (body) => response.writeHead(200, { "Content-Type": types[path.extname(file)] ?? "" }).end(body),
        () => response.writeHead(404).end(),
      );
    });
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
    browser = await startMiniBrowser();
    const { port } = server.address() as AddressInfo;
    await browser.driver.get(`http://127.0.0.1:${port}/index.html?fixture=shrink-probe`);
    await browser.driver.wait(
      async () => (await browser.driver.executeScript("return typeof window.shrinkProbe")) === "function",
      30_000,
    );
  });
  afterAll(async () => {
    await browser?.close();
    server?.close();
  });
  shrinkCasesIn(() => browser.driver);
});

describe("the host's shrink in the application's window", () => {
  let session: DriverSession;
  let profile: ReturnType<typeof makeProfile>;
  beforeAll(async () => {
    const script = path.join(
      await bundlePage(path.join(repoRoot, "tests/fixture-page/hostShrinkProbe.ts")),
      "bench.js",
    );
    profile = makeProfile();
    session = await startDriverSession(profile.env);
    await session.pageReady();
    await session.driver.executeScript(await readFile(script, "utf8"));
  });
  afterAll(async () => {
    await session?.close();
    profile?.remove();
  });
  shrinkCasesIn(() => session.driver);
});
