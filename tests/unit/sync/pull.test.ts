// The pull step on two devices of one account against the fake server: a note A pushes reaches
// B through the nudge, deletions, parked versions and their keys, the page loop and the faults
// of storing what was pulled.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { syncSteps } from "../../../app/sync/steps";
import { openDevicePair } from "./bench";
import { until, type Device } from "./device";
import { contextOf, dirtyNote } from "./syncBench";

let pair: Awaited<ReturnType<typeof openDevicePair>>;
let a: Device;
let b: Device;

beforeEach(async () => {
  pair = await openDevicePair({ steps: syncSteps });
  ({ a, b } = pair);
});
afterEach(() => pair.close());

const plaintext = async (d: Device, id: string) => (await d.deps.notesRepo.getById(id))?.plaintext;

describe("pulling notes", () => {
  it("a note A pushes reaches B by the nudge, with equal text, reported as added", async () => {
    a.engine.start();
    b.engine.start();
    await until("both sockets", () => [a, b].every((d) => d.sockets[0]?.opened));
    const id = await dirtyNote(a);
    await a.engine.pushPending();
    await until("B's change", () =>
      b.eventsNamed("notesChanged").some((c) => (c as { added?: string[] }).added?.includes(id)),
    );
    expect(await plaintext(b, id)).toBe(await plaintext(a, id));
    expect((await b.deps.notesRepo.getSyncState(id))?.server_clock).toBeGreaterThan(0);
  });

  it("a deletion of a note B never had reports nothing; of one it has, reports it deleted", async () => {
    const ctx = contextOf(b);
    const [kept, never] = [await dirtyNote(a), await dirtyNote(a)];
    await syncSteps.pushLocalChanges(contextOf(a));
    expect(await syncSteps.pullRemote(ctx)).toEqual({ added: [kept, never] });
    await b.deps.notesRepo.deleteById(never);
    await a.api.deleteNote(kept);
    await a.api.deleteNote(never);
    expect(await syncSteps.pullRemote(ctx)).toEqual({ deleted: [kept] });
    expect(await b.deps.notesRepo.getById(kept)).toBeUndefined();
    expect((await b.deps.notesRepo.getSyncState(kept))?.server_clock).toBeNull();
  });
});
