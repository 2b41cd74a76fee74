// The push step against the fake server on a harness host's database: the note batch and its
// results, deletions, and a note whose update cannot be built.
import { randomUUID } from "node:crypto";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { PushUpdate } from "../../../app/api/api-types";
import { encodeWire } from "../../../app/api/wire";
import { runSync } from "../../../app/sync/runSync";
import { syncSteps } from "../../../app/sync/steps";
import { pushLocalChanges } from "../../../app/sync/push/pushLocalChanges";
import { openDevice, type Device } from "./device";
import { contextOf, dirtyNote } from "./syncBench";

let device: Device | undefined;
afterEach(async () => {
  vi.restoreAllMocks();
  await device?.close();
  device = undefined;
});

async function open(): Promise<Device> {
  device = await openDevice();
  return device;
}

/** Records the order of the server calls the step makes and the batches it sends. */
function tapCalls(d: Device): { calls: string[]; batches: PushUpdate[][] } {
  const calls: string[] = [];
  const batches: PushUpdate[][] = [];
  const push = d.api.push.bind(d.api);
  const deleteNote = d.api.deleteNote.bind(d.api);
  vi.spyOn(d.api, "push").mockImplementation(async (body) => {
    calls.push("push");
    batches.push(body.updates);
    return push(body);
  });
  vi.spyOn(d.api, "deleteNote").mockImplementation(async (id) => {
    calls.push(`deleteNote ${id}`);
    return deleteNote(id);
  });
  return { calls, batches };
}

const syncState = (d: Device, id: string) => d.deps.notesRepo.getSyncState(id);

describe("pushing notes", () => {
  it("sends nothing when no note is dirty", async () => {
    const d = await open();
    const { calls } = tapCalls(d);
    expect(await pushLocalChanges(contextOf(d))).toEqual({});
    expect(calls).toEqual([]);
  });

  it("deletes a pushed note first, then sends the others in one batch, absent members as F7", async () => {
    const d = await open();
    const ctx = contextOf(d);
    const gone = await dirtyNote(d);
    await pushLocalChanges(ctx);
    await d.deps.notesRepo.softDelete(gone);
    await d.deps.notesRepo.markDirty(gone);
    const fresh = [await dirtyNote(d), await dirtyNote(d)];
    const { calls, batches } = tapCalls(d);

    expect(await pushLocalChanges(ctx)).toEqual({ updated: fresh });
    expect(calls).toEqual([`deleteNote ${gone}`, "push"]);
    expect(batches[0]!.map((u) => u.note_id)).toEqual(fresh);
    const update = batches[0]![0]!;
    for (const name of ["project_id", "type", "last_seen_clock"] as const) {
      expect(Object.keys(update)).toContain(name);
      const text = Buffer.from(encodeWire({ [name]: update[name] })).toString("hex");
      expect(text.endsWith(Buffer.from(name).toString("hex") + "f7")).toBe(true);
    }
    expect(update.owner_user_id).toBe(d.session.user_id);
    for (const id of [gone, ...fresh]) expect((await syncState(d, id))?.dirty).toBe(0);
    expect((await syncState(d, gone))?.server_clock).toBeNull();
  });

  it("leaves a note dirty when it was edited while the batch was under way, and only that one", async () => {
    const d = await open();
    const id = await dirtyNote(d);
    const untouched = await dirtyNote(d);
    const push = d.api.push.bind(d.api);
    vi.spyOn(d.api, "push").mockImplementation(async (body) => {
      const reply = await push(body);
      await new Promise((resolve) => setTimeout(resolve, 3));
      await d.deps.notesRepo.markDirty(id);
      return reply;
    });
    await pushLocalChanges(contextOf(d));
    expect(await syncState(d, id)).toMatchObject({ dirty: 1, server_clock: null });
    expect(await syncState(d, untouched)).toMatchObject({ dirty: 0, server_clock: expect.any(Number) });
  });

  it("soft-deletes a note the server deleted, with its attachments and parked key", async () => {
    const d = await open();
    const ctx = contextOf(d);
    const id = await dirtyNote(d);
    await pushLocalChanges(ctx);
    await d.api.deleteNote(id);
    await d.deps.attachmentsRepo.insertSynced({ id: randomUUID(), note_id: id });
    await d.db.transaction((tx) =>
      d.deps.pendingKeyRepo.withTx(tx).upsert({
        note_id: id,
        project_id: null,
        epoch: 3,
        entry: new Uint8Array([1]),
        created_at: Date.now(),
      }),
    );
    await d.deps.notesRepo.markDirty(id);

    expect(await pushLocalChanges(ctx)).toEqual({});
    expect((await d.deps.notesRepo.getByIdIncludingDeleted(id))?.deleted_locally).toBe(1);
    expect(await syncState(d, id)).toMatchObject({ dirty: 0, server_clock: null });
    expect(await d.deps.pendingKeyRepo.listAll()).toEqual([]);
    expect(await d.deps.attachmentsRepo.listByNoteIdUncached(id)).toEqual([]);
    expect(d.logged(`sync.pushPending: note ${id} deleted on server, deleted locally`)).toHaveLength(1);
  });

  it("keeps a note whose project row is missing dirty, pushes the rest and goes on to pull", async () => {
    const d = await open();
    const orphan = await dirtyNote(d, randomUUID());
    const plain = await dirtyNote(d);
    const pulled = vi.fn(async () => ({}));
    await runSync(contextOf(d), {
      ...syncSteps,
      pullRemote: pulled,
      retryPendingDownloads: async () => ({}),
    });
    expect(pulled).toHaveBeenCalledOnce();
    expect((await syncState(d, orphan))?.dirty).toBe(1);
    expect((await syncState(d, plain))?.dirty).toBe(0);
    expect(
      d.logged(`sync.pushPending: cannot build update for ${orphan}: resolveKeySet: project`),
    ).toHaveLength(1);
  });
});
