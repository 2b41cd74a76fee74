// What the sync benchmarks share: the floor every applied note version costs (opening it, merging
// it into a fresh document, deriving its columns), the host commands a device sends, and the
// machine's load beside each figure.
import { loadavg } from "node:os";
import * as Y from "yjs";
import type { NoteEntry } from "../app/api/api-types";
import { decryptEnvelope, envelopeEpoch } from "../app/crypto/envelope";
import { keySetGeneration } from "../app/crypto/keySet";
import { noteLabel } from "../app/crypto/labels";
import { computeNoteProjection } from "../app/docs";
import { afterAll, beforeAll } from "vitest";
import { startFakeServer } from "../tests/fake-server/server";
import type { Harness } from "../tests/harness";
import type { User } from "../tests/unit/sync/projectMembers";
import { startServerProcess } from "./offThreadServer";

/**
 * Where the benchmarks' fake server runs: in a process of its own unless PEMRA_BENCH_SERVER is
 * "in-process" (the way the figures were measured before, its work on the page's own thread), or
 * an edit's timeline is traced (PEMRA_BENCH_TRACE=1), which marks the server's frames as they leave
 * and so needs the server beside it.
 */
export const serverPlace: "own process" | "in-process" =
  process.env.PEMRA_BENCH_SERVER === "in-process" || process.env.PEMRA_BENCH_TRACE === "1"
    ? "in-process"
    : "own process";

/** The file's own fake server, and a list of the users it opens, all closed after its benchmarks. */
export function benchUsers(): User[] {
  const users: User[] = [];
  let server: { close(): Promise<void> } | undefined;
  beforeAll(async () => {
    server = serverPlace === "in-process" ? await startFakeServer() : await startServerProcess();
  });
  afterAll(async () => {
    for (const user of users) await user.close();
    await server?.close();
  });
  return users;
}

export const ms = (start: number): number => performance.now() - start;

/** The 1-minute load. */
export const loadNow = (): number => loadavg()[0]!;

export const load = (): string => `load ${loadNow().toFixed(1)}`;

/** The load, and where the fake server ran. */
export const loadAndServer = (): string => `${load()}, fake server ${serverPlace}`;

export const median = (xs: readonly number[]): number =>
  [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;

/**
 * Decrypting, merging and projecting the versions alone, in ms; `keySetOf` gives each one's key
 * set. The merge document is made as the pull makes it, with a fixed id; `defaultDocs` makes it
 * the default way, whose random id costs Node about 0.1 ms a document (the floor as the figures
 * before measured it).
 */
export async function openMergeProject(
  entries: readonly NoteEntry[],
  keySetOf: (entry: NoteEntry) => Uint8Array,
  defaultDocs = false,
): Promise<number> {
  const start = performance.now();
  for (const entry of entries) {
    const key = keySetGeneration(keySetOf(entry), envelopeEpoch(entry.encrypted_blob))!;
    const update = await decryptEnvelope(key, entry.encrypted_blob, noteLabel(entry.note_id));
    const doc = defaultDocs ? new Y.Doc() : new Y.Doc({ guid: "floor" });
    Y.applyUpdate(doc, update);
    computeNoteProjection(doc);
    Y.encodeStateAsUpdate(doc);
    doc.destroy();
  }
  return ms(start);
}

/**
 * A floor timed twice, just before its run and just after it, each with the 1-minute load then.
 * Other work on the machine comes and goes while a run takes its time: a floor timed once, before,
 * moved a ratio by up to 2x under load.
 */
export interface Bracket {
  before: number;
  after: number;
  loadBefore: number;
  loadAfter: number;
}

/**
 * The floor a run is set against: the mean of its two timings. The run lies between them in time,
 * and so does their mean; the smaller of the two would be the floor at whichever moment was
 * quieter, a load other than the run's. Both are printed, so a wide gap (the load moved during the
 * run) shows.
 */
export const bracketMean = (b: Bracket): number => (b.before + b.after) / 2;

/** "412 ms before (load 9.1) and 436 ms after (load 9.8), mean 424 ms". */
export function bracketText(b: Bracket, digits = 0): string {
  return (
    `${b.before.toFixed(digits)} ms before (load ${b.loadBefore.toFixed(1)}) and ` +
    `${b.after.toFixed(digits)} ms after (load ${b.loadAfter.toFixed(1)}), mean ${bracketMean(b).toFixed(digits)} ms`
  );
}

/** The two floors of `openMergeProject`, timed one after the other, with the load before them. */
export interface MergeFloors {
  floor: number;
  defaultFloor: number;
  load: number;
}

/**
 * Both floors of the entries, `when` their run is: after it, the default documents' floor goes
 * first, so that each floor's two timings lie at the same distance on either side of the run.
 */
export async function mergeFloors(
  entries: readonly NoteEntry[],
  keySetOf: (entry: NoteEntry) => Uint8Array,
  when: "before" | "after",
): Promise<MergeFloors> {
  const load = loadNow();
  if (when === "before") {
    const floor = await openMergeProject(entries, keySetOf);
    return { floor, defaultFloor: await openMergeProject(entries, keySetOf, true), load };
  }
  const defaultFloor = await openMergeProject(entries, keySetOf, true);
  return { floor: await openMergeProject(entries, keySetOf), defaultFloor, load };
}

/**
 * "floor 412 ms before (load 9.1) and 436 ms after (load 9.8), mean 424 ms: ratio 1.20x (with
 * default documents ...: 0.80x)" for `took` against both floors, each timed before and after it.
 */
export function againstFloors(took: number, before: MergeFloors, after: MergeFloors): string {
  const bracket = (pick: (f: MergeFloors) => number): Bracket => ({
    before: pick(before),
    after: pick(after),
    loadBefore: before.load,
    loadAfter: after.load,
  });
  const floor = bracket((f) => f.floor);
  const defaultFloor = bracket((f) => f.defaultFloor);
  return (
    `floor ${bracketText(floor)}: ratio ${(took / bracketMean(floor)).toFixed(2)}x ` +
    `(floor with default documents ${defaultFloor.before.toFixed(0)} and ${defaultFloor.after.toFixed(0)} ms, ` +
    `mean ${bracketMean(defaultFloor).toFixed(0)} ms: ${(took / bracketMean(defaultFloor)).toFixed(2)}x)`
  );
}

/** Counts every command the page side sends to `host`, by name. */
export function countCommands(host: Harness): {
  total(): number;
  byName: Map<string, number>;
  reset(): void;
} {
  const byName = new Map<string, number>();
  const note = (cmd: string) => byName.set(cmd, (byName.get(cmd) ?? 0) + 1);
  const send = host.transport.send.bind(host.transport);
  (host.transport as { send: typeof send }).send = (request) => {
    note(request.cmd);
    return send(request);
  };
  const invoke = host.invoke.bind(host);
  (host as { invoke: typeof invoke }).invoke = (cmd, ...rest) => {
    note(cmd);
    return invoke(cmd, ...rest);
  };
  return {
    byName,
    total: () => [...byName.values()].reduce((a, b) => a + b, 0),
    reset: () => byName.clear(),
  };
}

/** "begin 3, select 5, ..." with the host's command names shortened. */
export function commandMix(byName: ReadonlyMap<string, number>): string {
  return [...byName]
    .sort((x, y) => y[1] - x[1])
    .map(([cmd, n]) => `${cmd.replace(/^sql_transaction_|^plugin:/, "")} ${n}`)
    .join(", ");
}
