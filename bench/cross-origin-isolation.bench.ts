// Can the page share memory with workers (the precondition of Argon2id's lanes on parallel
// threads)? Probes the host's page (its scheme's answers as built) and, as the engine's own
// answer, a page that WebKitGTK's MiniBrowser loads over local HTTP with and without
// Cross-Origin-Opener-Policy: same-origin and Cross-Origin-Embedder-Policy: require-corp.
// Prints what each reports; asserts nothing.
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { join } from "node:path";
import type { WebDriver } from "selenium-webdriver";
import { it } from "vitest";
import { bundleBenchPage } from "./webkit/bundle";
import { inHostPage, noHost } from "./webkit/hostPage";
import type { IsolationReport } from "./webkit/isolationPage";
import { startMiniBrowser } from "../tests/e2e/miniBrowser";

const PROBE =
  "const done = arguments[arguments.length - 1]; window.probeIsolation().then(done, (e) => done(String(e)));";

function describe(where: string, report: IsolationReport | string): string {
  if (typeof report === "string") return `${where}: probe failed: ${report}`;
  const side = (s: IsolationReport["page"]) =>
    `crossOriginIsolated ${s.isolated}, SharedArrayBuffer ${s.sharedArrayBuffer ? "present" : "absent"}`;
  return (
    `${where}: page ${side(report.page)}; worker ${side(report.worker)}; ` +
    `shared WebAssembly memory posted to a worker: ${report.sharedWasmMemoryToWorker}`
  );
}

function probe(driver: WebDriver): Promise<IsolationReport | string> {
  return driver.executeAsyncScript(PROBE);
}

it("cross-origin isolation in WebKitGTK: the host's page, and HTTP with and without COOP/COEP", async () => {
  const host = await inHostPage("isolationPage.ts", (driver) => probe(driver));
  console.log(host ? describe("the host's page", host) : noHost("the host's page"));
  const dir = await bundleBenchPage("isolationPage.ts");
  const server = createServer((request, response) => {
    const file = request.url?.endsWith("bench.js") ? "bench.js" : "index.html";
    response.setHeader("Content-Type", file === "bench.js" ? "text/javascript" : "text/html");
    if (request.url?.startsWith("/isolated/")) {
      response.setHeader("Cross-Origin-Opener-Policy", "same-origin");
      response.setHeader("Cross-Origin-Embedder-Policy", "require-corp");
    }
    response.end(readFileSync(join(dir, file)));
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  const browser = await startMiniBrowser();
  try {
    for (const path of ["/plain/", "/isolated/"]) {
      await browser.driver.get(`http://127.0.0.1:${port}${path}index.html`);
      console.log(describe(`MiniBrowser over HTTP ${path}`, await probe(browser.driver)));
    }
  } finally {
    await browser.close();
    server.close();
  }
});
