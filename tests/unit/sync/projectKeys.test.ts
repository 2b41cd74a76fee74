// Project key sets, project loading and local purges on devices of the bench, against the fake
// server and real SQLite.
import { randomUUID } from "node:crypto";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  contextOf,
  countCalls,
  createProject,
  localKeySet,
  openUser,
  wrapFor,
  type User,
} from "./projectMembers";

let a: User;
let b: User;

beforeAll(async () => {
  a = await openUser();
  b = await openUser();
}, 60_000);
afterAll(async () => {
  await a?.close();
  await b?.close();
});

const newerText = (projectId: string) =>
  `A project (${projectId}) uses a newer key format this app can't read. Update the app.`;

async function projectRow(user: User, projectId: string) {
  const rows = await user.device.db.select<Record<string, unknown>>("SELECT * FROM projects WHERE id = ?", [
    projectId,
  ]);
  return rows[0];
}

async function insertNote(user: User, id: string, projectId: string | null, deleted = 0, table = "notes") {
  await user.device.db.transaction((tx) =>
    tx.execute(
      `INSERT INTO ${table} (id, owner_user_id, project_id, created_at, updated_at, crdt_doc, deleted_locally) VALUES (?, ?, ?, 1, 1, ?, ?)`,
      [id, user.userId, projectId, new Uint8Array([0]), deleted],
    ),
  );
}

describe("project keys", () => {
  it("a locally deleted project still gives its key set; personal notes get the data-key set", async () => {
    const { projectId, keySet } = await createProject(a);
    await a.device.deps.projectsRepo.softDelete(projectId);
    const { resolveKeySet } = a.sync;
    expect(await resolveKeySet(a.device.deps.projectsRepo, projectId, a.dataKey)).toEqual(keySet);
    expect(await resolveKeySet(a.device.deps.projectsRepo, null, a.dataKey)).toBe(a.dataKey);
    await expect(resolveKeySet(a.device.deps.projectsRepo, "p-none", a.dataKey)).rejects.toThrow(
      "resolveKeySet: project p-none not found",
    );
  });

  it("a wrapped key of a newer format shows the newer-format text through tryRefetchProjectKey", async () => {
    const { projectId } = await createProject(a, undefined, new Uint8Array([3, 0, 0, 1, 2, 3]));
    expect(await a.sync.tryRefetchProjectKey(a.ctx, projectId, a.dataKey, a.userId)).toBe(false);
    expect(a.device.eventsNamed("syncError")).toContain(newerText(projectId));
    expect(
      a.device.logged(`sync.pullRemote: rekey-event refetch failed for ${projectId}`)[0]!.line,
    ).toContain(`project ${projectId} wrapped key has an unsupported envelope version 3`);
  });

  it("a refetch replaces the local set only with one of more generations", async () => {
    const { crypto } = a;
    const one = crypto.randomKey();
    const two = crypto.appendKeyGeneration(one, crypto.randomKey());
    const { projectId } = await createProject(a, one);
    // As many generations (the same epoch, other bytes) change nothing.
    const same = await createProject(a, crypto.randomKey());
    await a.device.deps.projectsRepo.updateEncryptionKey(same.projectId, one);
    expect(await a.sync.refetchProjectKey(a.ctx, same.projectId, a.dataKey, a.userId)).toBe(false);
    expect(await localKeySet(a, same.projectId)).toEqual(one);

    await a.device.api.uploadProjectKey(projectId, {
      encrypted_project_key: await wrapFor(a, projectId, two),
      key_epoch: 0,
    });
    expect(await a.sync.refetchProjectKey(a.ctx, projectId, a.dataKey, a.userId)).toBe(true);
    expect(await localKeySet(a, projectId)).toEqual(two);
    // No local row: nothing fetched.
    const fetches = countCalls(a, "getProjectKey");
    expect(await a.sync.refetchProjectKey(a.ctx, randomUUID(), a.dataKey, a.userId)).toBe(false);
    expect(fetches.calls).toHaveLength(0);
  });
});

describe("loadProject", () => {
  it("shows the placeholder on an existing project, keeps its sort order, and marks it clean and on the server", async () => {
    const { projectId, keySet } = await createProject(b);
    await b.device.db.execute(
      "UPDATE projects SET name = 'Mine', color = '#ff0000', sort_order = 7, dirty = 1 WHERE id = ?",
      [projectId],
    );
    b.device.deps.projectsRepo.invalidate();
    await b.sync.loadProject(b.ctx, projectId, b.dataKey, b.userId, false);
    expect(await projectRow(b, projectId)).toMatchObject({
      name: "Loading...",
      color: "#3b82f6",
      sort_order: 7,
      dirty: 0,
      deleted_locally: 0,
      encryption_key: keySet,
    });
    expect((await projectRow(b, projectId))!.server_pushed_at).not.toBeNull();
    expect(b.device.logged(`sync.pullRemote: upserted project ${projectId}`)).toHaveLength(1);
  });

  it("leaves a project being left alone, and loads a deleted and clean one again", async () => {
    const { projectId } = await createProject(b);
    await insertNote(b, randomUUID(), projectId);
    await b.device.deps.projectsRepo.softDelete(projectId);
    const before = await projectRow(b, projectId);
    await b.sync.loadProject(b.ctx, projectId, b.dataKey, b.userId, false);
    expect(await projectRow(b, projectId)).toEqual(before);
    expect(before).toMatchObject({ deleted_locally: 1, dirty: 1 });

    await b.device.deps.projectsRepo.markClean(projectId);
    await b.sync.loadProject(b.ctx, projectId, b.dataKey, b.userId, false);
    expect(await projectRow(b, projectId)).toMatchObject({
      deleted_locally: 0,
      dirty: 0,
      name: "Loading...",
    });
  });

  it("logs a refused key (403) and goes on; a newer key format is also shown to the user", async () => {
    const { projectId } = await createProject(a);
    await expect(b.sync.loadProject(b.ctx, projectId, b.dataKey, b.userId)).resolves.toBeUndefined();
    expect(b.device.logged(`sync.pullRemote: failed to handle project ${projectId}: `)).toHaveLength(1);
    expect(await projectRow(b, projectId)).toBeUndefined();

    const newer = await createProject(a, undefined, new Uint8Array([3, 1, 2]));
    await a.device.db.execute("DELETE FROM projects WHERE id = ?", [newer.projectId]);
    a.device.deps.projectsRepo.invalidate();
    await a.sync.loadProject(a.ctx, newer.projectId, a.dataKey, a.userId);
    expect(a.device.eventsNamed("syncError")).toContain(newerText(newer.projectId));
    expect(await projectRow(a, newer.projectId)).toBeUndefined();
  });

  it("hydrates the manifest in chunks of 100 ids, in order, handing every chunk to the applier", async () => {
    const { projectId, metaNoteId } = await createProject(a);
    const ids = Array.from({ length: 250 }, () => randomUUID());
    await a.device.api.push({
      updates: ids.map((note_id) => ({
        note_id,
        encrypted_blob: new Uint8Array([1]),
        owner_user_id: a.userId,
        project_id: projectId,
        type: undefined,
        created_at: Date.now(),
        last_seen_clock: undefined,
      })),
    });
    const hydrates = countCalls(a, "hydrate");
    const applied: string[] = [];
    await a.sync.hydrateProjectNotes(a.ctx, projectId, async (_ctx, entries, { failed }) => {
      for (const entry of entries) {
        if (entry.note_id === ids[3]) failed(entry.note_id, new Error("bad entry"));
        else applied.push(entry.note_id);
      }
    });
    expect(hydrates.calls.map(([body]) => (body as { note_ids: string[] }).note_ids.length)).toEqual([
      100, 100, 51,
    ]);
    // The project's metadata note, which the server made with the project, comes first.
    expect(applied).toEqual([metaNoteId, ...ids.filter((_, i) => i !== 3)]);
    expect(a.device.logged(`sync.hydrate: failed to decrypt note ${ids[3]}: bad entry`)).toHaveLength(1);
  });
});

describe("local purges", () => {
  it("removes only that project's notes, leaving copies, attachments and parked rows; files that fail do not stop it", async () => {
    const { projectId, keySet } = await createProject(a);
    const other = await createProject(a);
    const [live, deleted, leaving, kept] = [randomUUID(), randomUUID(), randomUUID(), randomUUID()];
    await insertNote(a, live, projectId);
    await insertNote(a, deleted, projectId, 1);
    await insertNote(a, leaving, projectId, 0, "leaving_project_notes");
    await insertNote(a, kept, other.projectId);
    const { attachmentsRepo, pendingKeyRepo, db } = a.device.deps;
    for (const [id, noteId] of [
      ["att-live", live],
      ["att-deleted", deleted],
      ["att-kept", kept],
    ]) {
      await attachmentsRepo.insertSynced({ id: `${id}-${projectId}`, note_id: noteId! });
    }
    await db.transaction(async (tx) => {
      for (const [noteId, project] of [
        [deleted, projectId],
        [kept, other.projectId],
      ]) {
        await pendingKeyRepo.withTx(tx).upsert({
          note_id: noteId!,
          project_id: project!,
          epoch: 1,
          entry: new Uint8Array([1]),
          created_at: 1,
        });
      }
    });
    const deletedFiles: string[] = [];
    const ctx = contextOf(a.device, {
      deleteAttachment: async (id) => {
        deletedFiles.push(id);
        if (id.startsWith("att-live")) throw new Error("file busy");
      },
    });

    const removed = await a.sync.purgeProjectLocally(ctx, projectId);
    expect(removed.sort()).toEqual([live, deleted, leaving].sort());
    expect(deletedFiles.sort()).toEqual([`att-deleted-${projectId}`, `att-live-${projectId}`]);
    expect(
      a.device.logged(
        `sync.purgeProjectLocally: failed to delete attachment file att-live-${projectId}: file busy`,
      ),
    ).toHaveLength(1);
    const left = async (sql: string) => (await db.select<{ id: string }>(sql)).map((r) => r.id).sort();
    expect(await left(`SELECT id FROM notes WHERE id IN ('${live}', '${deleted}', '${kept}')`)).toEqual([
      kept,
    ]);
    expect(await left(`SELECT id FROM leaving_project_notes WHERE project_id = '${projectId}'`)).toEqual([]);
    expect(await left(`SELECT id FROM attachments WHERE id LIKE '%-${projectId}'`)).toEqual([
      `att-kept-${projectId}`,
    ]);
    expect(await left("SELECT note_id AS id FROM pending_key")).toEqual([kept]);
    expect(await projectRow(a, projectId)).toMatchObject({
      deleted_locally: 1,
      dirty: 0,
      encryption_key: keySet,
    });

    await a.sync.purgeNoteLocally(ctx, kept);
    expect(deletedFiles).toContain(`att-kept-${projectId}`);
    expect(await left(`SELECT id FROM notes WHERE id = '${kept}'`)).toEqual([]);
    expect(await left(`SELECT id FROM attachments WHERE id LIKE '%-${projectId}'`)).toEqual([]);
    expect(await left("SELECT note_id AS id FROM pending_key")).toEqual([]);
  });
});
