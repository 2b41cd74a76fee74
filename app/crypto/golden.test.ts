import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { unwrapUnderDataKey } from "./dataKey";
import { eciesOpen } from "./ecies";
import { decryptEnvelope, envelopeEpoch } from "./envelope";
import { ENVELOPE_LABEL, noteLabel, projectKeyGrantLabel } from "./labels";
import { verifyWithBundle } from "./signature";
import { computeGolden, dataKey0, noteId, plaintext, projectId, seedA, userId } from "./testdata/golden";

// Made once from fixed inputs and committed: these bytes are what devices already store and exchange.
const golden: Record<string, string> = JSON.parse(
  readFileSync(new URL("./testdata/golden.json", import.meta.url), "utf8"),
);
const unhex = (s: string) => new Uint8Array(Buffer.from(s, "hex"));
const g = (name: string) => unhex(golden[name]!);

describe("golden fixtures", () => {
  it("rebuilds every label, secret and layout byte for byte", async () => {
    const now = await computeGolden();
    expect(Object.keys(now).sort()).toEqual(Object.keys(golden).sort());
    for (const name of Object.keys(golden)) expect({ [name]: now[name] }).toEqual({ [name]: golden[name] });
  });

  it("opens the committed envelopes, sealed box and signature through the public operations", async () => {
    expect(envelopeEpoch(g("envelopeV2"))).toBe(1);
    expect(await unwrapUnderDataKey(g("keySet"), g("envelopeV2"), noteLabel(noteId))).toEqual(plaintext);
    expect(
      await decryptEnvelope(unhex(golden.envelopeKey!), g("dataKeySetEnvelope"), ENVELOPE_LABEL),
    ).toEqual(dataKey0);
    expect(eciesOpen(seedA, g("sealedBox"), projectKeyGrantLabel(1, projectId, 3, userId))).toEqual(
      plaintext,
    );
    expect(verifyWithBundle(g("signature"), plaintext, g("bundleA"))).toBe(true);
  });
});
