import { afterEach, describe, expect, it } from "vitest";

import { invoke } from "../host/invoke";
import { closeDatabase, openDatabase } from "./database";
import { migrations, type Migration } from "./migrations";
import { runMigrations } from "./runMigrations";
import { dbHostForFile } from "./testHost";
import type { DbAdapter } from "./types";

const { freshFile } = dbHostForFile();
afterEach(() => closeDatabase());

const allIds = migrations.map((m) => m.id);

/** Builds a database file at schema version `upTo`, with `rows` written by plain statements. */
async function fixture(
  upTo: number,
  rows: string[],
  list: readonly Migration[] = migrations,
): Promise<string> {
  const file = freshFile();
  const db = await invoke<string>("plugin:sql|load", { db: `sqlite:${file}` });
  await runMigrations(
    db,
    list.filter((m) => m.id <= upTo),
  );
  for (const query of rows) await invoke("plugin:sql|execute", { db, query, values: [] });
  await invoke("plugin:sql|close", {});
  return file;
}

const ftsIntact = (db: DbAdapter) =>
  db.execute("INSERT INTO notes_fts(notes_fts, rank) VALUES('integrity-check', 1)");
const search = async (db: DbAdapter, term: string) =>
  (
    await db.select<{ id: string }>(
      "SELECT notes.id FROM notes_fts JOIN notes ON notes.rowid = notes_fts.rowid WHERE notes_fts MATCH ? ORDER BY notes.id",
      [term],
    )
  ).map((r) => r.id);
const appliedIds = async (db: DbAdapter) =>
  (await db.select<{ id: number }>("SELECT id FROM _migrations ORDER BY id")).map((r) => r.id);

const note = (id: string, text: string | null) =>
  `INSERT INTO notes (id, owner_user_id, created_at, updated_at, crdt_doc, plaintext) VALUES ('${id}', 'u', 1, 2, X'0102', ${text === null ? "NULL" : `'${text}'`})`;

describe("upgrading an old database", () => {
  it("from 001: every note becomes dirty unless its sync row said clean, and its text stays searchable", async () => {
    const before = Date.now();
    const file = await fixture(1, [
      `INSERT INTO notes (id, owner_user_id, created_at, updated_at, crdt_doc, tags, plaintext) VALUES ('n1', 'u', 1, 2, X'0102', 'a,b', 'hello world')`,
      note("n2", "second note"),
      note("n3", null),
      "INSERT INTO sync_state (note_id, server_clock, dirty) VALUES ('n1', 42, 0)",
    ]);
    const db = await openDatabase(file);
    expect(await appliedIds(db)).toEqual(allIds);

    const rows = await db.select<{
      id: string;
      crdt_doc: Uint8Array;
      dirty: number;
      server_clock: number | null;
      dirty_at: number | null;
    }>("SELECT id, crdt_doc, plaintext, dirty, server_clock, dirty_at FROM notes ORDER BY id");
    expect(rows.map(({ dirty_at: _, ...r }) => r)).toEqual([
      { id: "n1", crdt_doc: Uint8Array.of(1, 2), plaintext: "hello world", dirty: 0, server_clock: 42 },
      { id: "n2", crdt_doc: Uint8Array.of(1, 2), plaintext: "second note", dirty: 1, server_clock: null },
      { id: "n3", crdt_doc: Uint8Array.of(1, 2), plaintext: null, dirty: 1, server_clock: null },
    ]);
    expect(rows[0]!.dirty_at).toBeNull();
    for (const r of rows.slice(1)) {
      // Marked when the upgrade ran, in whole seconds.
      expect(r.dirty_at! % 1000).toBe(0);
      expect(r.dirty_at!).toBeGreaterThanOrEqual(Math.floor(before / 1000) * 1000);
      expect(r.dirty_at!).toBeLessThanOrEqual(Date.now());
    }

    await ftsIntact(db);
    expect(await search(db, "wor")).toEqual(["n1"]);
    expect(await search(db, "note")).toEqual(["n2"]);
  });

  it("from 003: images waiting for upload become attachments marked for upload", async () => {
    const file = await fixture(3, [
      "INSERT INTO pending_uploads (id, note_id, mime_type, width, height) VALUES ('a1', 'n1', 'image/png', 640, 480)",
    ]);
    const db = await openDatabase(file);
    expect(
      await db.select(
        "SELECT id, note_id, mime_type, width, height, pending_upload, deleted_locally FROM attachments",
      ),
    ).toEqual([
      {
        id: "a1",
        note_id: "n1",
        mime_type: "image/png",
        width: 640,
        height: 480,
        pending_upload: 1,
        deleted_locally: 0,
      },
    ]);
  });

  const at026 = [
    note("n1", "alpha text"),
    note("n2", "beta text"),
    note("n3", "gamma text"),
    "INSERT INTO sync_state (note_id, server_clock, dirty, dirty_at) VALUES ('n1', 42, 1, 1700000000123)",
    "INSERT INTO sync_state (note_id, server_clock, dirty, dirty_at) VALUES ('n3', 5, NULL, NULL)",
  ];

  it("from 026: the sync marks move into the notes, and only text updates re-index", async () => {
    const db = await openDatabase(await fixture(26, at026));
    expect(await appliedIds(db)).toEqual(allIds);
    expect(await db.select("SELECT id, dirty, server_clock, dirty_at FROM notes ORDER BY id")).toEqual([
      { id: "n1", dirty: 1, server_clock: 42, dirty_at: 1700000000123 },
      { id: "n2", dirty: 0, server_clock: null, dirty_at: null },
      { id: "n3", dirty: 0, server_clock: 5, dirty_at: null },
    ]);
    await ftsIntact(db);

    // With the index emptied, an update of the sync columns must not put the note back in it.
    await db.execute("INSERT INTO notes_fts(notes_fts) VALUES('delete-all')");
    await db.execute("UPDATE notes SET dirty = 0, server_clock = 43, dirty_at = NULL WHERE id = 'n1'");
    expect(await search(db, "alpha")).toEqual([]);
    await db.execute("INSERT INTO notes_fts(notes_fts) VALUES('rebuild')");
    expect(await search(db, "alpha")).toEqual(["n1"]);

    await db.execute("UPDATE notes SET plaintext = 'omega words' WHERE id = 'n1'");
    expect(await search(db, "alpha")).toEqual([]);
    expect(await search(db, "omega")).toEqual(["n1"]);
    await ftsIntact(db);
  });

  it("a migration that fails half-way leaves the previous version, and the next open succeeds", async () => {
    const file = await fixture(26, at026);
    const fold = migrations.find((m) => m.id === 27)!;
    // The first three statements add columns; then the text fails.
    const halfDone = fold.sql.split(";").slice(0, 3).join(";") + ";\nINSERT INTO no_such_table VALUES (1);";
    expect(halfDone).toContain("ADD COLUMN dirty_at");
    const broken = migrations.map((m) => (m.id === 27 ? { ...m, sql: halfDone } : m));

    const handle = await invoke<string>("plugin:sql|load", { db: `sqlite:${file}` });
    await expect(runMigrations(handle, broken)).rejects.toThrow(/no such table: no_such_table/);
    const columns = await invoke<Array<{ name: string }>>("plugin:sql|select", {
      db: handle,
      query:
        "SELECT name FROM pragma_table_info('notes') WHERE name IN ('server_clock', 'dirty', 'dirty_at')",
      values: [],
    });
    expect(columns).toEqual([]);
    const ids = await invoke<Array<{ id: number }>>("plugin:sql|select", {
      db: handle,
      query: "SELECT max(id) AS id FROM _migrations",
      values: [],
    });
    expect(ids).toEqual([{ id: 26 }]);
    await invoke("plugin:sql|close", {});

    const db = await openDatabase(file);
    expect(await appliedIds(db)).toEqual(allIds);
    expect(await db.select("SELECT id, dirty, server_clock FROM notes WHERE id = 'n1'")).toEqual([
      { id: "n1", dirty: 1, server_clock: 42 },
    ]);
  });

  it("leaves ids of a later version alone and runs a migration missing below recorded ones", async () => {
    const file = await fixture(34, [
      "DELETE FROM _migrations WHERE id = 30",
      "DROP TABLE drafts",
      "INSERT INTO _migrations (id) VALUES (99)",
    ]);
    const db = await openDatabase(file);
    expect(await appliedIds(db)).toEqual([...allIds, 99]);
    expect(await db.select("SELECT name FROM sqlite_master WHERE name = 'drafts'")).toEqual([
      { name: "drafts" },
    ]);
  });
});
