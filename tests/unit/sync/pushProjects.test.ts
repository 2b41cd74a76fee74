// Project creations and leaves of the push step against the fake server.
import { randomUUID } from "node:crypto";
import { afterEach, describe, expect, it, vi } from "vitest";
import { HttpError } from "../../../app/api/errors";
import { randomBytes } from "../../../app/crypto/random";
import { seedNotes } from "../../../app/db/notesTestSupport";
import { pushLocalChanges } from "../../../app/sync/push/pushLocalChanges";
import { openDevice, type Device } from "./device";
import { contextOf, dirtyNote } from "./syncBench";

let device: Device | undefined;
afterEach(async () => {
  vi.restoreAllMocks();
  await device?.close();
  device = undefined;
});

/** A new local project with its dirty metadata note; answers the project id. */
async function newProject(d: Device): Promise<string> {
  const id = randomUUID();
  const metaId = randomUUID();
  const now = Date.now();
  await d.db.transaction((tx) =>
    d.deps.projectsRepo.withTx(tx).insert({
      id,
      name: "P",
      color: "blue",
      sort_order: 0,
      encryption_key: randomBytes(32),
      meta_note_id: metaId,
      created_at: now,
      updated_at: now,
    }),
  );
  await seedNotes(d.deps.notesRepo, [
    { id: metaId, created_at: now, owner_user_id: d.session.user_id, project_id: id, type: "project_meta" },
  ]);
  await d.deps.notesRepo.markDirty(metaId);
  return id;
}

const project = (d: Device, id: string) => d.deps.projectsRepo.getByIdIncludingDeleted(id);

describe("creating projects", () => {
  it("creates one with its metadata note at clock 0; one deleted first is only marked clean", async () => {
    device = await openDevice();
    const d = device;
    const created = await newProject(d);
    const dropped = await newProject(d);
    await d.deps.projectsRepo.softDelete(dropped);
    const creates = vi.spyOn(d.api, "createProject");
    await pushLocalChanges(contextOf(d));
    expect(creates.mock.calls.map(([r]) => r.project_id)).toEqual([created]);
    const row = (await project(d, created))!;
    expect(row.dirty).toBe(0);
    expect(row.server_pushed_at).not.toBeNull();
    expect(await d.deps.notesRepo.getSyncState(row.meta_note_id!)).toMatchObject({
      dirty: 0,
      server_clock: 0,
    });
    expect(await project(d, dropped)).toMatchObject({ dirty: 0, deleted_locally: 1, server_pushed_at: null });
    await expect(d.api.getProjectMembers(created)).resolves.toBeDefined();
  });

  it("counts 409 as created", async () => {
    device = await openDevice();
    const d = device;
    const id = await newProject(d);
    vi.spyOn(d.api, "createProject").mockRejectedValue(new HttpError("exists", 409));
    await pushLocalChanges(contextOf(d));
    expect(await project(d, id)).toMatchObject({ dirty: 0 });
    expect((await project(d, id))!.server_pushed_at).not.toBeNull();
    expect(
      d.logged(`sync.pushPendingProjects: project ${id} already exists (409), marked clean`),
    ).toHaveLength(1);
  });
});

describe("leaving projects", () => {
  async function leaving(d: Device): Promise<{ id: string; noteId: string }> {
    const id = await newProject(d);
    const noteId = await dirtyNote(d, id);
    await pushLocalChanges(contextOf(d));
    await d.deps.notesRepo.moveToLeaving(id);
    await d.deps.projectsRepo.softDelete(id);
    return { id, noteId };
  }

  it.each([
    { status: 404, outcome: "purged" },
    { status: 403, outcome: "restored" },
    { status: 500, outcome: "kept" },
  ])("answered $status: $outcome", async ({ status, outcome }) => {
    device = await openDevice();
    const d = device;
    const { id, noteId } = await leaving(d);
    vi.spyOn(d.api, "removeMember").mockRejectedValue(new HttpError(`refused ${status}`, status));
    const ctx = contextOf(d);
    await pushLocalChanges(ctx);
    const row = await project(d, id);
    const note = await d.deps.notesRepo.getById(noteId);
    if (outcome === "purged") {
      expect(note).toBeUndefined();
      expect(await d.deps.notesRepo.listLeavingIds(id)).toEqual([]);
      expect(row).toMatchObject({ deleted_locally: 1, dirty: 0 });
    } else if (outcome === "restored") {
      expect(row).toMatchObject({ deleted_locally: 0, dirty: 0 });
      expect(note?.project_id).toBe(id);
      expect(d.eventsNamed("notesChanged")).toContainEqual({ added: expect.arrayContaining([noteId]) });
      expect(d.eventsNamed("syncError")).toEqual([
        `Failed to leave project: refused ${status}. It has been restored.`,
      ]);
      expect(ctx.reconcileRequested).toBe(true);
      expect(await d.deps.reconcileRepo.hasPending()).toBe(true);
    } else {
      expect(row).toMatchObject({ deleted_locally: 1, dirty: 1 });
      expect(await d.deps.notesRepo.listLeavingIds(id)).toContain(noteId);
      expect(ctx.reconcileRequested).toBe(false);
    }
  });
});
