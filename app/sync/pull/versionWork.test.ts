import { afterEach, describe, expect, inject, it, vi } from "vitest";
import { startNodeVersionWorker } from "../../../tests/support/versionWorker/install";
import { encryptEnvelope } from "../../crypto/envelope";
import { randomKey } from "../../crypto/random";
import { noteDoc } from "../../db/notesTestSupport";
import { logger } from "../../host/logger";
import { mergeVersions } from "./mergeVersions";
import { mergedNoteOf, pack, unpack, type MergeRequest, type OpenRequest } from "./versionWork";
import { inlineVersionWork, versionWork } from "./versionWorker";
import { setVersionWorkerFactory, type VersionWorkerPort } from "./versionWorkerPort";

const script = inject("versionWorkerScript");
const keys = [randomKey(), randomKey()];
const docs = [
  noteDoc({ text: "one", tags: ["a"] }),
  noteDoc({ text: "two" }),
  noteDoc({ text: "x".repeat(70_000) }),
];

/** Envelopes that open, one sealed with the other key, one cut short, one large enough for libsodium. */
async function openRequest(): Promise<OpenRequest> {
  const sealed = await Promise.all([
    encryptEnvelope(keys[0]!, docs[0]!, "note:1", 1),
    encryptEnvelope(keys[1]!, docs[1]!, "note:2", 1),
    encryptEnvelope(keys[0]!, docs[1]!, "note:3", 1),
    new Uint8Array([2, 0, 1, 9]),
    encryptEnvelope(keys[1]!, docs[2]!, "note:5", 1),
  ]);
  return {
    keys,
    keyOf: Uint16Array.from([0, 1, 1, 0, 1]),
    envelopes: pack(sealed),
    labels: ["note:1", "note:2", "note:3", "note:4", "note:5"],
  };
}

const broken = new Uint8Array([0xff, 0xff, 0xff]);
const nested = noteDoc({ text: "nested", meta: { timestamp: { at: 1 } } });
const notes = [[docs[0]!], [docs[0]!, docs[1]!], [docs[1]!, broken], [broken], [nested]];
const mergeRequest = (): MergeRequest => ({
  updates: pack(notes.flat()),
  counts: Uint32Array.from(notes, (n) => n.length),
});

/** A worker port whose worker stops before it answers anything. */
function stoppingPort(): VersionWorkerPort {
  let failed: ((reason: string) => void) | undefined;
  return {
    post: () => setTimeout(() => failed?.("it exited with code 1"), 1),
    onAnswer: () => undefined,
    onFailure: (handler) => (failed = handler),
    stop: () => undefined,
  };
}

afterEach(() => {
  setVersionWorkerFactory(undefined);
  vi.restoreAllMocks();
});

describe("opening and merging pulled versions in a worker", () => {
  it("gives the page's bytes and error texts", async () => {
    setVersionWorkerFactory(() => startNodeVersionWorker(script), 4);
    const request = await openRequest();
    const [inWorker, onPage] = await Promise.all([
      versionWork().open(request),
      inlineVersionWork.open(request),
    ]);
    expect(inWorker.errors).toEqual(onPage.errors);
    expect(onPage.errors.map((e) => e === null)).toEqual([true, true, false, false, true]);
    expect(unpack(inWorker.opened)).toEqual([docs[0], docs[1], docs[2]]);

    const merged = await versionWork().merge(mergeRequest());
    const states = unpack(merged.states);
    // A meta value that is not plain cannot be sent: that note is merged again where it is written.
    expect(merged.notes[4]).toBeNull();
    notes.slice(0, 4).forEach((updates, i) => {
      const expected = mergeVersions(null, updates);
      const got = mergedNoteOf(merged.notes[i]!, updates, states);
      expect(got.failures.map((f) => f?.message ?? null)).toEqual(
        expected.failures.map((f) => f?.message ?? null),
      );
      expect(got.merged?.state).toEqual(expected.merged?.state);
      expect(got.merged?.projection).toEqual(expected.merged?.projection);
    });
    // The single version of a new note is stored as it came.
    expect(merged.notes[0]!.merged!.stateAt).toBe(-1);
  });

  it.each([
    {
      what: "cannot start",
      make: (): VersionWorkerPort => {
        throw new Error("no workers here");
      },
      reason: "no workers here",
    },
    { what: "stops before it answers", make: stoppingPort, reason: "it exited with code 1" },
  ])("does the work on the page when the worker $what, and says so once", async ({ make, reason }) => {
    const warn = vi.spyOn(logger, "warn");
    const factory = vi.fn(make);
    setVersionWorkerFactory(factory, 4);
    const request = await openRequest();
    const expected = await inlineVersionWork.open(request);
    for (let i = 0; i < 3; i++) expect(await versionWork().open(request)).toEqual(expected);
    expect((await versionWork().merge(mergeRequest())).notes).toEqual(
      (await inlineVersionWork.merge(mergeRequest())).notes,
    );
    expect(factory).toHaveBeenCalledTimes(1);
    expect(warn.mock.calls).toEqual([
      [`sync: the worker that opens pulled notes failed (${reason}); the page opens them itself`],
    ]);
  });
});
