// XChaCha20-Poly1305: @noble/ciphers against libsodium's WebAssembly build, in Node and in the
// host's web view (the page code injected through WebKitWebDriver; run under a display), and the
// application's envelopes on 10 MB in the web view against libsodium natively.
// Prints figures; asserts nothing.
import { it } from "vitest";
import { sodiumBench } from "../tests/crypto/native";
import {
  describeAead,
  describeEnvelope,
  measureAead,
  type AeadFigures,
  type EnvelopeFigures,
} from "./webkit/aeadMeasure";
import { inHostPage, noHost } from "./webkit/hostPage";

const ROUNDS = 9;
const ENVELOPE_ROUNDS = 5;

it("XChaCha20-Poly1305 in Node: noble vs libsodium (WebAssembly)", async () => {
  console.log(describeAead("Node", await measureAead(ROUNDS)));
});

it("XChaCha20-Poly1305 in the host's web view: noble vs libsodium (WebAssembly)", async () => {
  const printed = await inHostPage("aeadPage.ts", async (driver) => {
    const figures = (await driver.executeAsyncScript(
      "const done = arguments[arguments.length - 1]; window.benchAead(arguments[0]).then(done);",
      ROUNDS,
    )) as AeadFigures;
    console.log(describeAead("the host's web view", figures));
    const envelope = (await driver.executeAsyncScript(
      "const done = arguments[arguments.length - 1]; window.benchEnvelope(arguments[0]).then(done);",
      ENVELOPE_ROUNDS,
    )) as EnvelopeFigures;
    const native = sodiumBench(10 * 1000 * 1000, ENVELOPE_ROUNDS);
    console.log(describeEnvelope("the host's web view", envelope, native));
    return true;
  });
  if (!printed) console.log(noHost("AEAD in the web view"));
});
