import { afterEach, describe, expect, it } from "vitest";

import { closeDatabase, openDatabase } from "./database";
import { ReconcileRepository, type ReconcilePlan } from "./reconcileRepository";
import { dbHostForFile } from "./testHost";

const { sent, freshFile } = dbHostForFile();
afterEach(() => closeDatabase());

async function openRepo(): Promise<ReconcileRepository> {
  const repo = new ReconcileRepository(await openDatabase(freshFile()));
  sent.length = 0;
  return repo;
}

const ids = (prefix: string, n: number) =>
  Array.from({ length: n }, (_, i) => `${prefix}${String(i).padStart(5, "0")}`);

function plan(notes: number, projects: number, manifest: number): ReconcilePlan {
  return {
    noteRows: ids("n", notes).map((noteId, i) => ({ noteId, force: i % 2 === 0, wasDirty: i % 3 === 0 })),
    projectItems: ids("p", projects).map((entity_id, i) => ({
      kind: i % 2 ? "project_purge" : "project_load",
      entity_id,
    })),
    manifestNoteIds: ids("n", manifest),
    total: notes,
  };
}

/** Rows per insert into `table`, read from the statements sent in this test. */
function insertRowCounts(head: string, paramsPerRow: number): number[] {
  return sent
    .filter((s) => s.cmd === "sql_transaction_execute" && String(s.args.query).startsWith(head))
    .map((s) => {
      const values = s.args.values as unknown[];
      const groups = String(s.args.query).split("(?").length - 1;
      expect(values.length).toBe(groups * paramsPerRow);
      return groups;
    });
}

/** The number of ids in each JSON array of ids sent into `head`'s statements in this test. */
function idListLengths(head: string): number[] {
  return sent
    .filter((s) => s.cmd === "sql_transaction_execute" && String(s.args.query).startsWith(head))
    .map((s) => (JSON.parse(String((s.args.values as unknown[]).at(-1))) as string[]).length);
}

const NOTE_INSERT = "INSERT OR IGNORE INTO reconcile_queue (kind, entity_id, force, was_dirty) SELECT ";
const PROJECT_INSERT = "INSERT OR IGNORE INTO reconcile_queue (kind, entity_id) VALUES ";
const MANIFEST_INSERT = "INSERT OR IGNORE INTO reconcile_manifest_notes (note_id) SELECT ";

describe("reconcile run", () => {
  it("tolerates an empty table, then counts attempts of a queued run", async () => {
    const repo = await openRepo();
    expect(await repo.hasPending()).toBe(false);
    expect(await repo.getRun()).toBeUndefined();
    expect(await repo.bumpRunAttempts()).toBe(0);
    expect(await repo.countPendingNotes()).toBe(0);

    await repo.enqueuePlan({ force: false });
    expect(await repo.hasPending()).toBe(true);
    expect(await repo.getRun()).toEqual({ id: 1, force: 0, planned: 0, total: 0, attempts: 0 });
    expect([
      await repo.bumpRunAttempts(),
      await repo.bumpRunAttempts(),
      await repo.bumpRunAttempts(),
    ]).toEqual([1, 2, 3]);
    await repo.resetRunAttempts();
    expect((await repo.getRun())?.attempts).toBe(0);
  });

  it("enqueuePlan on a half-drained plan starts over: empty queue and manifest, attempts 0", async () => {
    const repo = await openRepo();
    await repo.enqueuePlan({ force: false });
    await repo.expandPlan(plan(10, 2, 12));
    await repo.deleteItem("note", "n00000");
    await repo.deleteItem("project_load", "p00000");
    await repo.bumpRunAttempts();
    await repo.bumpRunAttempts();

    await repo.enqueuePlan({ force: true });
    expect(await repo.getRun()).toEqual({ id: 1, force: 1, planned: 0, total: 0, attempts: 0 });
    expect(await repo.countPendingNotes()).toBe(0);
    expect(await repo.getProjectItems()).toEqual([]);
    expect(await repo.loadManifestNoteIds()).toEqual(new Set());
  });

  it.each(["finishRun", "abandonAll"] as const)("%s leaves all three tables empty", async (method) => {
    const repo = await openRepo();
    await repo.enqueuePlan({ force: false });
    await repo.expandPlan(plan(3, 2, 5));
    await repo[method]();
    expect(await repo.hasPending()).toBe(false);
    expect(await repo.countPendingNotes()).toBe(0);
    expect(await repo.getProjectItems()).toEqual([]);
    expect((await repo.loadManifestNoteIds()).size).toBe(0);
  });

  it("on a bound repository runs inside the caller's transaction", async () => {
    const repo = await openRepo();
    await expect(
      repo.db.transaction(async (tx) => {
        await repo.withTx(tx).enqueuePlan({ force: false });
        expect(await repo.withTx(tx).hasPending()).toBe(true);
        throw new Error("caller gives up");
      }),
    ).rejects.toThrow("caller gives up");
    expect(await repo.hasPending()).toBe(false);
    expect(sent.filter((s) => s.cmd === "sql_transaction_begin")).toHaveLength(1);
  });
});

describe("expandPlan", () => {
  // The notes of the plan below have all four pairs of flags: one statement for each pair.
  it.each([
    { notes: 4500, projects: 2001, manifest: 10001, noteInserts: 4, projectInserts: [2000, 1] },
    { notes: 2000, projects: 2000, manifest: 5000, noteInserts: 4, projectInserts: [2000] },
    { notes: 1, projects: 0, manifest: 1, noteInserts: 1, projectInserts: [] },
    { notes: 0, projects: 0, manifest: 0, noteInserts: 0, projectInserts: [] },
  ])(
    "$notes notes, $projects projects, $manifest ids: $noteInserts note inserts, project inserts of $projectInserts rows",
    async ({ notes, projects, manifest, noteInserts, projectInserts }) => {
      const repo = await openRepo();
      await repo.enqueuePlan({ force: false });
      sent.length = 0;
      await repo.expandPlan(plan(notes, projects, manifest));

      const noteIds = idListLengths(NOTE_INSERT);
      expect(noteIds).toHaveLength(noteInserts);
      expect(noteIds.reduce((a, b) => a + b, 0)).toBe(notes);
      expect(insertRowCounts(PROJECT_INSERT, 2)).toEqual(projectInserts);
      expect(idListLengths(MANIFEST_INSERT)).toEqual(manifest > 0 ? [manifest] : []);
      expect(sent.filter((s) => s.cmd === "sql_transaction_begin")).toHaveLength(1);

      expect(await repo.getRun()).toMatchObject({ planned: 1, total: notes });
      expect(await repo.countPendingNotes()).toBe(notes);
      expect(await repo.getProjectItems()).toHaveLength(projects);
      expect((await repo.loadManifestNoteIds()).size).toBe(manifest);
    },
  );

  it("keeps one row for a note given twice, and hands out the lowest ids first, 100 by default", async () => {
    const repo = await openRepo();
    await repo.enqueuePlan({ force: false });
    const p = plan(150, 0, 0);
    await repo.expandPlan({
      ...p,
      noteRows: [...p.noteRows].reverse().concat({ noteId: "n00001", force: true, wasDirty: true }),
    });
    expect(await repo.countPendingNotes()).toBe(150);
    const chunk = await repo.getPendingNoteChunk();
    expect(chunk.map((r) => r.entity_id)).toEqual(ids("n", 100));
    // The first occurrence wins; flags come back as 0 and 1.
    expect(chunk.slice(0, 4)).toEqual([
      { entity_id: "n00000", force: 1, was_dirty: 1 },
      { entity_id: "n00001", force: 0, was_dirty: 0 },
      { entity_id: "n00002", force: 1, was_dirty: 0 },
      { entity_id: "n00003", force: 0, was_dirty: 1 },
    ]);
    expect(await repo.getPendingNoteChunk(2)).toHaveLength(2);
  });

  it("hands out the project items purges first, each kind in the order the plan gave", async () => {
    const repo = await openRepo();
    await repo.enqueuePlan({ force: false });
    await repo.expandPlan({
      ...plan(0, 0, 0),
      projectItems: [
        { kind: "project_purge", entity_id: "p-z" },
        { kind: "project_purge", entity_id: "p-a" },
        { kind: "project_load", entity_id: "p-y" },
        { kind: "project_load", entity_id: "p-b" },
      ],
    });
    // A purge queued after the loads still comes before them.
    await repo.db.execute("INSERT INTO reconcile_queue (kind, entity_id) VALUES ('project_purge', 'p-m')");
    expect((await repo.getProjectItems()).map((item) => `${item.kind} ${item.entity_id}`)).toEqual([
      "project_purge p-z",
      "project_purge p-a",
      "project_purge p-m",
      "project_load p-y",
      "project_load p-b",
    ]);
  });

  it("fails as a whole: the earlier items stay and the run stays unplanned", async () => {
    const repo = await openRepo();
    await repo.enqueuePlan({ force: false });
    await repo.expandPlan(plan(3, 1, 3));
    await repo.enqueuePlan({ force: false });
    await repo.db.transaction(async (tx) => {
      await tx.execute("INSERT INTO reconcile_queue (kind, entity_id) VALUES ('note', 'left-over')");
    });
    // OR IGNORE skips constraint failures, so a trigger breaks the second note chunk.
    await repo.db.execute(
      "CREATE TRIGGER refuse_note BEFORE INSERT ON reconcile_queue WHEN NEW.entity_id = 'n00230' " +
        "BEGIN SELECT RAISE(ABORT, 'refused'); END",
    );
    const bad = plan(250, 0, 0);
    await expect(repo.expandPlan(bad)).rejects.toThrow(/refused/);
    expect(await repo.getPendingNoteChunk()).toEqual([{ entity_id: "left-over", force: 0, was_dirty: 0 }]);
    expect((await repo.getRun())?.planned).toBe(0);
  });
});
