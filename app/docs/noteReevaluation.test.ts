import { afterEach, describe, expect, it, vi } from "vitest";

import { createProfileDoc } from "./profile";
import { noteProjector } from "./projection";
import { closeDatabase, openDatabase } from "../db/database";
import { logger } from "../host/logger";
import { NoteReevalRepository } from "../db/noteReeval";
import { reevaluatePendingNotes } from "./noteReevaluation";
import { NotesRepository } from "../db/notesRepository";
import { seedNotes } from "../db/notesTestSupport";
import { ProjectsRepository } from "../db/projectsRepository";
import { dbHostForFile } from "../db/testHost";

const { freshFile } = dbHostForFile();
afterEach(async () => {
  vi.restoreAllMocks();
  await closeDatabase();
});

async function setUp() {
  const db = await openDatabase(freshFile());
  const notesRepo = new NotesRepository(db, noteProjector);
  const projectsRepo = new ProjectsRepository(db);
  const reevalRepo = new NoteReevalRepository(db);
  const run = (currentVersion = "1.0.5") =>
    reevaluatePendingNotes({ db, reevalRepo, notesRepo, projectsRepo, currentVersion });
  return { db, notesRepo, projectsRepo, reevalRepo, run };
}

/** Replaces the derived columns and tags, as an older version's projection would leave them. */
async function staleProjection(db: Awaited<ReturnType<typeof setUp>>["db"], id: string) {
  await db.execute("UPDATE notes SET plaintext = 'stale', is_task = 0 WHERE id = ?", [id]);
  await db.execute("DELETE FROM note_tags WHERE note_id = ?", [id]);
}

describe("reevaluatePendingNotes", () => {
  it("releases what the running version reaches and applies each kind", async () => {
    const { db, notesRepo, projectsRepo, reevalRepo, run } = await setUp();
    await db.transaction((tx) =>
      projectsRepo.withTx(tx).insert({
        id: "p1",
        name: "Same",
        color: "#111111",
        sort_order: 0,
        encryption_key: new Uint8Array([1]),
        meta_note_id: "meta",
        created_at: 1,
        updated_at: 1,
      }),
    );
    await seedNotes(notesRepo, [
      { id: "newer", created_at: 1, text: "x" },
      { id: "same", created_at: 2, text: "fresh", tags: ["t"], meta: { is_task: true } },
      { id: "beta", created_at: 3, text: "b" },
      { id: "deleted", created_at: 4, text: "d" },
      {
        id: "meta",
        created_at: 5,
        type: "project_meta",
        project_id: "p1",
        meta: { name: "Renamed", color: "#111111" },
      },
    ]);
    await notesRepo.saveContent(
      {
        id: "profile",
        owner_user_id: "u1",
        project_id: null,
        type: "user_profile",
        created_at: 6,
        updated_at: 6,
        crdt_doc: createProfileDoc({ name: "Ann" }),
      },
      { stamp: false },
    );
    await staleProjection(db, "same");
    await notesRepo.softDelete("deleted");
    for (const [id, version] of [
      ["newer", "1.1.0"],
      ["same", "1.0.5"],
      ["beta", "1.0.5-beta"],
      ["deleted", "1.0.0"],
      ["meta", "1.0.1"],
      ["profile", "0.9.0"],
    ] as const) {
      await reevalRepo.upsert(id, version);
    }
    const profileBefore = await notesRepo.getByIdIncludingDeleted("profile");

    const result = await run();
    expect({ ...result, notes: [...result.notes].sort() }).toEqual({
      notes: ["beta", "same"],
      projects: ["meta"],
      profiles: ["profile"],
    });
    expect(await reevalRepo.listAll()).toEqual([{ note_id: "newer", min_version: "1.1.0" }]);
    expect(await notesRepo.getById("same")).toMatchObject({
      plaintext: expect.stringMatching(/^fresh/),
      is_task: 1,
    });
    expect(await db.select("SELECT tag FROM note_tags WHERE note_id = 'same'")).toEqual([{ tag: "t" }]);
    expect(await projectsRepo.getById("p1")).toMatchObject({ name: "Renamed", color: "#111111" });
    expect(await notesRepo.getByIdIncludingDeleted("profile")).toEqual(profileBefore);
    // A second run finds only the row that still waits.
    expect(await run()).toEqual({ notes: [], projects: [], profiles: [] });
  });

  it("logs a row whose transaction fails, keeps it parked and goes on", async () => {
    const { db, notesRepo, reevalRepo, run } = await setUp();
    const info = vi.spyOn(logger, "info").mockImplementation(() => undefined);
    await seedNotes(notesRepo, [
      { id: "bad", created_at: 1 },
      { id: "good", created_at: 2 },
    ]);
    await reevalRepo.upsert("bad", "1.0.0");
    await reevalRepo.upsert("good", "1.0.0");
    await db.execute(
      "CREATE TRIGGER keep_bad BEFORE DELETE ON note_reeval WHEN OLD.note_id = 'bad' BEGIN SELECT RAISE(ABORT, 'held'); END",
    );
    expect(await run()).toEqual({ notes: ["good"], projects: [], profiles: [] });
    expect(await reevalRepo.listAll()).toEqual([{ note_id: "bad", min_version: "1.0.0" }]);
    expect(info).toHaveBeenCalledWith(
      expect.stringMatching(/^reevaluatePendingNotes: failed to apply\/drop bad: .*held/),
    );
  });

  it("a parked row keeps one entry with the latest version and goes with its note", async () => {
    const { notesRepo, reevalRepo } = await setUp();
    await seedNotes(notesRepo, [{ id: "n", created_at: 1 }]);
    await reevalRepo.upsert("n", "2.0.0");
    await reevalRepo.upsert("n", "3.0.0");
    expect(await reevalRepo.listAll()).toEqual([{ note_id: "n", min_version: "3.0.0" }]);
    await notesRepo.deleteById("n");
    expect(await reevalRepo.listAll()).toEqual([]);
  });
});
