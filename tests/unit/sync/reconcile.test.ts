// The reconcile against the fake server, each device in a module graph of its own with its own
// harness host and database file: planning, resuming after the page was started again, giving a
// plan up, the sweep, project items and the forced plan.
import { randomUUID } from "node:crypto";
import { afterEach, describe, expect, it, vi } from "vitest";
import { noteDoc, seedNotes } from "../../../app/db/notesTestSupport";
import type { ReconcileSteps } from "../../../app/sync";
import type { ReconcilePhase } from "../../../app/sync/syncStore";
import type { VersionPipeline } from "../../../app/sync/pull/versionPipeline";
import { API } from "../flows/apiClient";
import { setSwitches } from "./fakeSwitches";
import { countCalls, createProject, openUser, storeProject, type User } from "./projectMembers";
import { appendText, changeNote } from "./pullSupport";
import { memoryFiles, requestsContaining } from "./syncBench";
import { personalNoteUpdates } from "../../support/personalNoteUpdates";

const opened: User[] = [];
afterEach(async () => {
  vi.restoreAllMocks();
  for (const u of opened.splice(0)) await u.close();
});

async function user(options: Parameters<typeof openUser>[0] = {}): Promise<User> {
  const u = await openUser(options);
  opened.push(u);
  return u;
}

/** A second device of the same account. */
const sibling = (u: User) => user({ account: u.device.account });

/** Writes `count` dirty notes on the device (text "note <i>"); answers their ids. */
async function writeNotes(u: User, count: number, projectId: string | null = null): Promise<string[]> {
  const ids = Array.from({ length: count }, () => randomUUID());
  const now = Date.now();
  await seedNotes(
    u.device.deps.notesRepo,
    ids.map((id, i) => ({
      id,
      created_at: now + i,
      owner_user_id: u.userId,
      project_id: projectId,
      text: `note ${i} ${id.slice(0, 8)}`,
    })),
  );
  for (const id of ids) await u.device.deps.notesRepo.markDirty(id);
  return ids;
}

const push = (u: User) => u.sync.pushLocalChanges(u.ctx);

/** Notes of the account the server holds and no device has, pushed straight through the API. */
async function serverNotes(u: User, count: number): Promise<string[]> {
  const docs = Array.from({ length: count }, (_, i) => noteDoc({ text: `note ${i}` }));
  const updates = await personalNoteUpdates(u.dataKey, u.userId, docs);
  await u.device.api.push({ updates });
  return updates.map((update) => update.note_id);
}

/** What the run writes to the sync status store. */
function watchStatus(u: User): { phases: ReconcilePhase[]; progress: string[] } {
  const ops = u.device.deps.syncStore.operations;
  const phases: ReconcilePhase[] = [];
  const progress: string[] = [];
  const { setReconcilePhase, setNotesProgress } = ops;
  ops.setReconcilePhase = (phase) => {
    phases.push(phase);
    return setReconcilePhase(phase);
  };
  ops.setNotesProgress = (p) => {
    progress.push(`${p.hydrated}/${p.total}`);
    return setNotesProgress(p);
  };
  return { phases, progress };
}

function steps(u: User, overrides: Partial<ReconcileSteps> = {}): ReconcileSteps {
  return { ...u.sync.reconcileSteps, ...overrides };
}

async function reconcile(
  u: User,
  force = false,
  overrides: Partial<ReconcileSteps> = {},
  ctx = u.ctx,
): Promise<void> {
  await u.device.deps.reconcileRepo.enqueuePlan({ force });
  await u.sync.runReconcile(ctx, steps(u, overrides));
}

async function tablesEmpty(u: User): Promise<boolean> {
  const counts = await u.device.db.select<{ n: number }>(
    "SELECT (SELECT COUNT(*) FROM reconcile_run) + (SELECT COUNT(*) FROM reconcile_queue) + " +
      "(SELECT COUNT(*) FROM reconcile_manifest_notes) AS n",
  );
  return counts[0]!.n === 0;
}

const hydratedIds = (calls: unknown[][]) => calls.map((c) => (c[0] as { note_ids: string[] }).note_ids);
const liveIds = async (u: User) => new Set(await u.device.deps.notesRepo.listAllIds());
const deletedReported = (u: User) =>
  u.device.eventsNamed("notesChanged").flatMap((c) => (c as { deleted?: string[] }).deleted ?? []);

// Hydrating 250 notes applies each through its own write transaction: slow on a loaded machine.
const HYDRATING_250 = 90_000;

describe("hydration", () => {
  it(
    "fetches 250 notes in ascending chunks of 100, 100 and 50 with progress of 250",
    async () => {
      const writer = await user();
      const written = await serverNotes(writer, 250);
      const fresh = await sibling(writer);
      const status = watchStatus(fresh);
      const hydrate = countCalls(fresh, "hydrate");

      await reconcile(fresh);

      const chunks = hydratedIds(hydrate.calls);
      expect(chunks.map((c) => c.length)).toEqual([100, 100, 50]);
      expect(chunks.flat()).toEqual([...written].sort());
      expect(status.progress).toEqual(["0/250", "100/250", "200/250", "250/250"]);
      expect(status.phases).toEqual(["projects", "notes", "done"]);
      const live = await liveIds(fresh);
      expect(written.filter((id) => !live.has(id))).toEqual([]);
      expect(fresh.device.logged("sync.reconcile: planned 250 notes, 0 projects")).toHaveLength(1);
      expect(await tablesEmpty(fresh)).toBe(true);
    },
    HYDRATING_250,
  );

  it(
    "resumes after the page was started again inside a chunk: that chunk comes again whole, progress from 100",
    async () => {
      const writer = await user();
      const written = await serverNotes(writer, 250);
      const first = await sibling(writer);
      const { device } = first;

      // The old page is cut inside the second chunk's transaction, its notes written but the
      // queue rows not yet deleted; what it sent before still answers.
      let chunks = 0;
      let reachedCut!: () => void;
      const cutReached = new Promise<void>((resolve) => (reachedCut = resolve));
      const applyHydrated: ReconcileSteps["applyHydrated"] = (ctx, entries, keys, hooks) =>
        first.sync.reconcileSteps.applyHydrated(
          ctx,
          entries,
          keys,
          ++chunks < 2
            ? hooks
            : {
                ...hooks,
                async alongside(tx) {
                  device.cut();
                  reachedCut();
                  await hooks.alongside!(tx);
                },
              },
        );
      await device.deps.reconcileRepo.enqueuePlan({ force: false });
      void first.sync.runReconcile(first.ctx, steps(first, { applyHydrated }));
      await cutReached;
      opened.splice(opened.indexOf(first), 1);

      await device.host.reload();
      const again = await user({ reopen: device });
      expect(await again.device.deps.reconcileRepo.countPendingNotes()).toBe(150);
      const byId = [...written].sort();
      const held = await liveIds(again);
      expect(byId.slice(0, 100).filter((id) => !held.has(id))).toEqual([]);
      expect(byId.slice(100).filter((id) => held.has(id))).toEqual([]);
      const status = watchStatus(again);
      const hydrate = countCalls(again, "hydrate");
      const manifest = countCalls(again, "getManifest");

      await again.sync.runReconcile(again.ctx, steps(again));

      expect(status.progress).toEqual(["100/250", "200/250", "250/250"]);
      expect(hydratedIds(hydrate.calls).map((c) => c.length)).toEqual([100, 50]);
      expect(manifest.calls).toEqual([]);
      expect(again.device.logged("sync.reconcile: planned")).toEqual([]);
      const live = await liveIds(again);
      expect(written.filter((id) => !live.has(id))).toEqual([]);
      expect(await tablesEmpty(again)).toBe(true);
    },
    HYDRATING_250,
  );
});

describe("failures", () => {
  it("keeps the plan through five failed runs and gives it up at the sixth, ending each with done", async () => {
    const u = await user();
    const status = watchStatus(u);
    await u.device.deps.reconcileRepo.enqueuePlan({ force: false });
    await setSwitches(u.email, { fail_manifest: "5" });
    for (let run = 1; run <= 5; run++) {
      await expect(u.sync.runReconcile(u.ctx, steps(u))).rejects.toMatchObject({ status: 503 });
      expect(await u.device.deps.reconcileRepo.getRun()).toMatchObject({ planned: 0, attempts: run });
    }
    await u.sync.runReconcile(u.ctx, steps(u));
    expect(u.device.logged("sync.reconcile: abandoning after repeated failures")).toHaveLength(1);
    expect(await tablesEmpty(u)).toBe(true);
    expect(status.phases).toEqual(Array(6).fill(["projects", "done"]).flat());
  });

  it("gives attempts back once a run completes an item, and a failed hydrate keeps the rest queued", async () => {
    const writer = await user();
    await writeNotes(writer, 3);
    await push(writer);
    const u = await sibling(writer);
    await setSwitches(u.email, { fail_hydrate: "1" });
    await u.device.deps.reconcileRepo.enqueuePlan({ force: false });
    await expect(u.sync.runReconcile(u.ctx, steps(u))).rejects.toThrow("switched failure");
    expect(await u.device.deps.reconcileRepo.getRun()).toMatchObject({ planned: 1, total: 3, attempts: 1 });
    expect(await u.device.deps.reconcileRepo.countPendingNotes()).toBe(3);
    const failing = vi
      .spyOn(u.device.deps.reconcileRepo, "finishRun")
      .mockRejectedValueOnce(new Error("disk full"));
    await expect(u.sync.runReconcile(u.ctx, steps(u))).rejects.toThrow("disk full");
    expect(await u.device.deps.reconcileRepo.getRun()).toMatchObject({ attempts: 0 });
    failing.mockRestore();
    await u.sync.runReconcile(u.ctx, steps(u));
    expect(await tablesEmpty(u)).toBe(true);
  });

  it("commits no note while its plan cannot be written, and the next run plans again", async () => {
    const writer = await user();
    const ids = await serverNotes(writer, 3);
    const fresh = await sibling(writer);
    // The notes are fetched and opened while the plan is written; that write fails last.
    await fresh.device.db.execute(
      "CREATE TRIGGER refuse_plan BEFORE UPDATE ON reconcile_run WHEN NEW.planned = 1 " +
        "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END",
    );

    await expect(reconcile(fresh)).rejects.toThrow("refused by the test");

    expect(await liveIds(fresh)).toEqual(new Set());
    expect(await fresh.device.deps.reconcileRepo.getRun()).toMatchObject({ planned: 0, attempts: 1 });
    await fresh.device.db.execute("DROP TRIGGER refuse_plan");
    await fresh.sync.runReconcile(fresh.ctx, steps(fresh));
    const live = await liveIds(fresh);
    expect(ids.filter((id) => !live.has(id))).toEqual([]);
    expect(await tablesEmpty(fresh)).toBe(true);
  });
});

describe("a chunk that cannot be written", () => {
  it("is written note by note: one note that cannot be stored is dropped alone, the run ends", async () => {
    const writer = await user();
    const ids = await serverNotes(writer, 3);
    const fresh = await sibling(writer);
    await fresh.device.db.execute(
      `CREATE TRIGGER refuse_note BEFORE INSERT ON notes WHEN NEW.id = '${ids[1]}' ` +
        "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END",
    );

    await reconcile(fresh);

    const live = await liveIds(fresh);
    expect(ids.filter((id) => live.has(id))).toEqual([ids[0], ids[2]]);
    expect(fresh.device.logged(`sync.reconcile: failed to hydrate note ${ids[1]}: `)).toHaveLength(1);
    expect(await tablesEmpty(fresh)).toBe(true);
  });

  it(
    "shares a transaction with the chunks that waited beside it; when that fails, each is written again alone",
    async () => {
      const writer = await user();
      const byId = [...(await serverNotes(writer, 250))].sort();
      const fresh = await sibling(writer);
      const refused = byId[150]!;
      await fresh.device.db.execute(
        `CREATE TRIGGER refuse_note BEFORE INSERT ON notes WHEN NEW.id = '${refused}' ` +
          "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END",
      );
      const status = watchStatus(fresh);
      // The first chunk's transaction stays open until the other two are handed in and opened
      // (a write takes only the chunks opened beside it), so that they wait together for the next.
      let handed = 0;
      let allHanded!: () => void;
      const bothWaiting = new Promise<void>((resolve) => (allHanded = resolve));
      const applyHydrated: ReconcileSteps["applyHydrated"] = (ctx, entries, keys, hooks) => {
        const chunk = ++handed;
        const pipeline = hooks.pipeline!;
        return fresh.sync.reconcileSteps.applyHydrated(ctx, entries, keys, {
          ...hooks,
          pipeline: {
            submitOpened(versions, size, alongside) {
              const outcome = pipeline.submitOpened(versions, size, alongside);
              if (chunk === 3) versions.then(allHanded, allHanded);
              return outcome;
            },
          } as Pick<VersionPipeline, "submitOpened"> as VersionPipeline,
          async alongside(tx) {
            if (chunk === 1) await bothWaiting;
            await hooks.alongside!(tx);
          },
        });
      };
      // Each transaction reads the rows its notes merge into first: how many notes it holds.
      const transport = fresh.device.host.transport;
      const send = transport.send.bind(transport);
      const notesPerTransaction: number[] = [];
      (transport as { send: typeof send }).send = (request) => {
        const args =
          request.json === undefined
            ? undefined
            : (JSON.parse(request.json) as { query?: string; values?: unknown[] });
        if (args?.query?.startsWith("SELECT id, crdt_doc, created_at,"))
          notesPerTransaction.push(args.values!.length);
        return send(request);
      };

      await reconcile(fresh, false, { applyHydrated });

      // Chunk 1; chunks 2 and 3 together; again alone; chunk 2's notes one by one.
      expect(notesPerTransaction).toEqual([100, 150, 100, 50, ...Array<number>(100).fill(1)]);
      const live = await liveIds(fresh);
      expect(byId.filter((id) => !live.has(id))).toEqual([refused]);
      expect(fresh.device.logged("sync.reconcile: failed to hydrate note")).toEqual([
        expect.objectContaining({ line: expect.stringContaining(refused) as string }),
      ]);
      expect(status.progress).toEqual(["0/250", "100/250", "200/250", "250/250"]);
      expect(await tablesEmpty(fresh)).toBe(true);
    },
    HYDRATING_250,
  );
});

describe("sweep", () => {
  it("purges a synced note the server lost and reports it; an unsynced one is marked dirty and pushed", async () => {
    const u = await user();
    const [gone, kept] = await writeNotes(u, 2);
    await push(u);
    await u.device.api.deleteNote(gone!);
    const unsynced = randomUUID();
    await seedNotes(u.device.deps.notesRepo, [
      { id: unsynced, created_at: Date.now(), owner_user_id: u.userId, text: "never sent" },
    ]);

    await reconcile(u);

    const live = await liveIds(u);
    expect(live.has(gone!)).toBe(false);
    expect(live.has(kept!)).toBe(true);
    expect(deletedReported(u)).toEqual([gone]);
    expect(u.device.logged(`sync.reconcile: purged note ${gone} (synced but not in manifest)`)).toHaveLength(
      1,
    );
    expect(u.device.logged(`sync.reconcile: marked note ${unsynced} dirty (not in manifest)`)).toHaveLength(
      1,
    );
    expect((await u.device.deps.notesRepo.getDirty()).map((d) => d.note_id)).toEqual([unsynced]);
    await push(u);
    const { notes } = await u.device.api.getManifest();
    expect(notes.map((n) => n.note_id)).toContain(unsynced);
  });

  it("keeps a note made offline through a forced reconcile, and it reaches the other device", async () => {
    const a = await user();
    const b = await sibling(a);
    const [offline] = await writeNotes(a, 1);

    await reconcile(a, true);

    expect((await liveIds(a)).has(offline!)).toBe(true);
    expect(deletedReported(a)).toEqual([]);
    expect((await a.device.deps.notesRepo.getById(offline!))?.server_clock).not.toBeNull();
    await b.sync.pullRemote(b.ctx);
    expect(await b.device.deps.notesRepo.getById(offline!)).toMatchObject({ id: offline });
  });

  it("keeps a note pushed by a pass between planning and the resumed run", async () => {
    const a = await user();
    const b = await sibling(a);
    await writeNotes(b, 1);
    await push(b);
    await setSwitches(a.email, { fail_hydrate: "1" });
    await a.device.deps.reconcileRepo.enqueuePlan({ force: false });
    await expect(a.sync.runReconcile(a.ctx, steps(a))).rejects.toThrow("switched failure");
    const [between] = await writeNotes(a, 1);
    await push(a);

    await a.sync.runReconcile(a.ctx, steps(a));

    expect((await liveIds(a)).has(between!)).toBe(true);
    expect(deletedReported(a)).toEqual([]);
    await b.sync.pullRemote(b.ctx);
    expect(await b.device.deps.notesRepo.getById(between!)).toMatchObject({ id: between });
  });
});

describe("projects", () => {
  it("loads a listed project with its notes, purges an unlisted one, and leaves one being left alone", async () => {
    const owner = await user();
    const listed = await createProject(owner);
    const [listedNote] = await writeNotes(owner, 1, listed.projectId);
    const leaving = await createProject(owner);
    await push(owner);
    const u = await sibling(owner);
    // Gone from the server: the device still holds it, with a note.
    const unlisted = randomUUID();
    await storeProject(u, unlisted, u.crypto.randomKey());
    await u.device.deps.projectsRepo.markPushed(unlisted);
    const [unlistedNote] = await writeNotes(u, 1, unlisted);
    // Being left on this device: deleted and dirty, the leave not yet confirmed.
    await storeProject(u, leaving.projectId, leaving.keySet);
    await u.device.deps.projectsRepo.markPushed(leaving.projectId);
    await u.device.deps.projectsRepo.softDelete(leaving.projectId);

    await reconcile(u);

    const { projectsRepo } = u.device.deps;
    projectsRepo.invalidate();
    expect(await projectsRepo.getById(listed.projectId)).toBeDefined();
    expect(await u.device.deps.notesRepo.getById(listedNote!)).toMatchObject({
      project_id: listed.projectId,
    });
    expect(await projectsRepo.getByIdIncludingDeleted(unlisted)).toMatchObject({
      deleted_locally: 1,
      dirty: 0,
    });
    expect(await u.device.deps.notesRepo.getByIdIncludingDeleted(unlistedNote!)).toBeUndefined();
    expect(deletedReported(u)).toContain(unlistedNote);
    expect(await projectsRepo.getByIdIncludingDeleted(leaving.projectId)).toMatchObject({
      deleted_locally: 1,
      dirty: 1,
    });
    expect(u.device.logged(`sync.reconcile: loaded project ${listed.projectId}`)).toHaveLength(1);
    expect(u.device.logged(`sync.reconcile: purged project ${unlisted}`)).toHaveLength(1);
    expect(u.device.logged(`sync.reconcile: loaded project ${leaving.projectId}`)).toEqual([]);
    expect(u.device.eventsNamed("projectsChanged").length).toBeGreaterThan(0);
  });
});

describe("a forced plan", () => {
  it("hydrates every note, checks uploaded files again, empties parked notes and rebuilds search", async () => {
    const u = await user();
    const files = memoryFiles(u.device);
    const ctx = { ...u.ctx, deps: u.device.deps };
    const [withFiles, plain] = await writeNotes(u, 2);
    const [intact, lost] = [randomUUID(), randomUUID()];
    for (const id of [intact, lost]) {
      await u.device.deps.attachmentsRepo.insertPending({
        id,
        note_id: withFiles!,
        mime_type: "image/png",
        width: 2,
        height: 2,
        filename: `${id}.png`,
      });
      files.set(id, new Uint8Array(5000).fill(id === intact ? 1 : 2));
    }
    await u.sync.pushLocalChanges(ctx);
    files.delete(lost);
    const parked = randomUUID();
    await u.device.db.transaction((tx) =>
      u.device.deps.pendingKeyRepo.withTx(tx).upsert({
        note_id: parked,
        project_id: null,
        epoch: 7,
        entry: new Uint8Array([1]),
        created_at: Date.now(),
      }),
    );
    const hydrate = countCalls(u, "hydrate");
    const rebuild = vi.spyOn(u.device.deps.notesRepo, "rebuildFtsIndex");

    await reconcile(u, true, {}, ctx);

    expect(hydratedIds(hydrate.calls).flat().sort()).toEqual([withFiles, plain].sort());
    expect(await u.device.deps.pendingKeyRepo.listAll()).toEqual([]);
    const gets = async (id: string) =>
      (await requestsContaining(API, id)).filter((r) => r.server === "storage" && r.method === "GET");
    expect(await gets(intact)).toEqual([]);
    expect(await gets(lost)).toHaveLength(1);
    expect(files.get(lost)).toEqual(new Uint8Array(5000).fill(2));
    expect(await u.device.deps.attachmentsRepo.listPendingDownload()).toEqual([]);
    expect(rebuild).toHaveBeenCalledTimes(1);
    expect((await u.device.deps.notesRepo.search("note 1")).map((r) => r.id)).toEqual([plain]);
  });

  it("logs a failed search rebuild and still ends the run", async () => {
    const u = await user();
    vi.spyOn(u.device.deps.notesRepo, "rebuildFtsIndex").mockRejectedValue(new Error("busy"));
    await reconcile(u, true);
    expect(u.device.logged("sync.forceReconcile: fts rebuild skipped: busy")).toHaveLength(1);
    expect(await tablesEmpty(u)).toBe(true);
  });
});

it("marks a note dirty at planning dirty again after its hydration, edits kept", async () => {
  const a = await user();
  const b = await sibling(a);
  const [shared] = await writeNotes(a, 1);
  await push(a);
  await b.sync.pullRemote(b.ctx);
  // A edits it again on the server; B edits it locally without pushing.
  await changeNote(a.device, shared!, appendText("from A"));
  await push(a);
  await changeNote(b.device, shared!, appendText("from B"));
  const before = Date.now();

  // The first chunk is merged ahead as if its notes were new here: B's row is merged into.
  await reconcile(b);

  expect((await b.device.deps.notesRepo.getById(shared!))?.plaintext).toMatch(
    /from A[^]*from B|from B[^]*from A/,
  );
  const [dirty] = await b.device.deps.notesRepo.getDirty();
  expect(dirty).toMatchObject({ note_id: shared });
  expect(dirty!.dirty_at).toBeGreaterThanOrEqual(before);
  const { notes } = await a.device.api.getManifest();
  expect((await b.device.deps.notesRepo.getById(shared!))?.server_clock).toBe(
    notes.find((n) => n.note_id === shared)!.server_clock,
  );
});

describe("in the engine", () => {
  it("runs at the end of the pass whose leave was refused with 403, and ends with done", async () => {
    const u = await user({ realSteps: true });
    // The error class of this device's own module graph, which the push step tests against.
    const { HttpError } = await import("../../../app/api/errors");
    const status = watchStatus(u);
    const { projectId } = await createProject(u);
    await u.device.deps.projectsRepo.markCreated(projectId);
    const [noteId] = await writeNotes(u, 1, projectId);
    await push(u);
    await u.device.deps.notesRepo.moveToLeaving(projectId);
    await u.device.deps.projectsRepo.softDelete(projectId);
    vi.spyOn(u.device.api, "removeMember").mockRejectedValue(new HttpError("refused", 403));

    await u.device.engine.pushPending();

    expect(u.device.logged("sync.reconcile: planned")).toHaveLength(1);
    expect(status.phases.at(-1)).toBe("done");
    expect(await tablesEmpty(u)).toBe(true);
    u.device.deps.projectsRepo.invalidate();
    expect(await u.device.deps.projectsRepo.getById(projectId)).toBeDefined();
    expect(await u.device.deps.notesRepo.getById(noteId!)).toMatchObject({ project_id: projectId });
  });
});
