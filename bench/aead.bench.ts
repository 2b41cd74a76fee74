// XChaCha20-Poly1305: @noble/ciphers against libsodium's WebAssembly build, in Node and in the
// host's web view (the page code injected through WebKitWebDriver; run under a display), and the
// application's envelopes on 10 MB in the web view against libsodium natively.
// Prints figures; asserts nothing.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { it } from "vitest";
import { appPath, makeProfile, startDriverSession } from "../tests/e2e/app";
import { sodiumBench } from "../tests/crypto/native";
import {
  describeAead,
  describeEnvelope,
  measureAead,
  type AeadFigures,
  type EnvelopeFigures,
} from "./webkit/aeadMeasure";
import { bundleBenchPage } from "./webkit/bundle";

const ROUNDS = 9;
const ENVELOPE_ROUNDS = 5;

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
    const envelope = (await driver.executeAsyncScript(
      "const done = arguments[arguments.length - 1]; window.benchEnvelope(arguments[0]).then(done);",
      ENVELOPE_ROUNDS,
    )) as EnvelopeFigures;
    console.log(
      describeEnvelope("the host's web view", envelope, sodiumBench(10 * 1000 * 1000, ENVELOPE_ROUNDS)),
    );
  } finally {
    await session.close();
    profile.remove();
  }
});
