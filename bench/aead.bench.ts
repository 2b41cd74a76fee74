// XChaCha20-Poly1305: @noble/ciphers against libsodium's WebAssembly build, in Node and in the
// host's web view (the page code injected through WebKitWebDriver; run under a display).
// Prints figures; asserts nothing.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { it } from "vitest";
import { appPath, makeProfile, startDriverSession } from "../tests/e2e/app";
import { describeAead, measureAead, type AeadFigures } from "./webkit/aeadMeasure";
import { bundleBenchPage } from "./webkit/bundle";

const ROUNDS = 9;

it("XChaCha20-Poly1305 in Node: noble vs libsodium (WebAssembly)", async () => {
  console.log(describeAead("Node", await measureAead(ROUNDS)));
});

it("XChaCha20-Poly1305 in the host's web view: noble vs libsodium (WebAssembly)", async () => {
  if (!existsSync(appPath())) {
    console.log(`AEAD in the web view: not measured (no host binary at ${appPath()})`);
    return;
  }
  const script = readFileSync(join(await bundleBenchPage("aeadPage.ts"), "bench.js"), "utf8");
  const profile = makeProfile();
  const session = await startDriverSession(profile.env);
  try {
    const { driver } = session;
    await session.pageReady();
    await driver.manage().setTimeouts({ script: 300_000 });
    await driver.executeScript(script);
    const figures = (await driver.executeAsyncScript(
      "const done = arguments[arguments.length - 1]; window.benchAead(arguments[0]).then(done);",
      ROUNDS,
    )) as AeadFigures;
    console.log(describeAead("the host's web view", figures));
  } finally {
    await session.close();
    profile.remove();
  }
});
