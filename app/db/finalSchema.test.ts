import { afterAll, describe, expect, it } from "vitest";

import { closeDatabase, openDatabase } from "./database";
import { finalForeignKeys, finalIndexes, finalTables, finalTriggers, ftsTable } from "./finalSchema.fixture";
import { dbHostForFile } from "./testHost";
import type { DbAdapter } from "./types";

const { freshFile } = dbHostForFile();
afterAll(() => closeDatabase());

interface ColumnInfo {
  name: string;
  type: string;
  notnull: number;
  dflt_value: string | null;
  pk: number;
}

interface IndexColumn {
  name: string | null;
  desc: number;
  coll: string;
  key: number;
}

async function indexKey(db: DbAdapter, index: string): Promise<string[]> {
  const cols = await db.select<IndexColumn>("SELECT * FROM pragma_index_xinfo(?) WHERE key = 1", [index]);
  return cols.map(
    (c) =>
      `${c.name}${c.desc ? " DESC" : ""}${c.coll.toUpperCase() !== "BINARY" ? ` COLLATE ${c.coll}` : ""}`,
  );
}

async function tableShape(db: DbAdapter, table: string) {
  const cols = await db.select<ColumnInfo>("SELECT * FROM pragma_table_info(?)", [table]);
  const columns = cols.map(
    (c) =>
      `${c.name} ${c.type}${c.notnull ? " NOT NULL" : ""}${c.dflt_value !== null ? ` DEFAULT ${c.dflt_value}` : ""}`,
  );
  const pkIndex = await db.select<{ name: string }>(
    "SELECT name FROM pragma_index_list(?) WHERE origin = 'pk'",
    [table],
  );
  const primaryKey = pkIndex[0]
    ? await indexKey(db, pkIndex[0].name)
    : cols
        .filter((c) => c.pk > 0)
        .sort((a, b) => a.pk - b.pk)
        .map((c) => c.name);
  return { columns, primaryKey };
}

describe("a new database", () => {
  it("records every migration and has exactly the final schema", async () => {
    const db = await openDatabase(freshFile());

    const ids = (await db.select<{ id: number }>("SELECT id FROM _migrations ORDER BY id")).map((r) => r.id);
    expect(ids).toEqual([...Array.from({ length: 31 }, (_, i) => i + 1), 33, 34]);

    const objects = await db.select<{ type: string; name: string; tbl_name: string; sql: string | null }>(
      "SELECT type, name, tbl_name, sql FROM sqlite_master",
    );
    const tables = objects.filter(
      (o) => o.type === "table" && !o.name.startsWith("sqlite_") && !o.name.startsWith(`${ftsTable.name}_`),
    );
    expect(tables.map((t) => t.name).sort()).toEqual([...Object.keys(finalTables), ftsTable.name].sort());

    const fts = tables.find((t) => t.name === ftsTable.name)!;
    expect(fts.sql).toBe(`CREATE VIRTUAL TABLE ${ftsTable.name} USING ${ftsTable.using}`);

    for (const [table, expected] of Object.entries(finalTables)) {
      expect({ table, ...(await tableShape(db, table)) }).toEqual({ table, ...expected });
    }

    const indexes: string[] = [];
    for (const o of objects.filter((o) => o.type === "index" && o.sql !== null)) {
      const where = /\bWHERE\s+([\s\S]*)$/i.exec(o.sql!)?.[1]?.replace(/\s+/g, " ").trim();
      const key = (await indexKey(db, o.name)).join(", ");
      indexes.push(`${o.name} ON ${o.tbl_name}(${key})${where ? ` WHERE ${where}` : ""}`);
    }
    expect(indexes.sort()).toEqual([...finalIndexes].sort());

    const foreignKeys: string[] = [];
    for (const table of Object.keys(finalTables)) {
      const fks = await db.select<{ table: string; from: string; to: string; on_delete: string }>(
        "SELECT * FROM pragma_foreign_key_list(?)",
        [table],
      );
      for (const fk of fks)
        foreignKeys.push(`${table}.${fk.from} -> ${fk.table}(${fk.to}) ON DELETE ${fk.on_delete}`);
    }
    expect(foreignKeys.sort()).toEqual([...finalForeignKeys].sort());

    const triggers = objects
      .filter((o) => o.type === "trigger")
      .map((o) => /^CREATE TRIGGER (\w+) (AFTER \w+(?: OF \w+)? ON \w+)/.exec(o.sql!)!.slice(1).join(" "));
    expect(triggers.sort()).toEqual([...finalTriggers].sort());
  });

  it("enforces the constraints the repositories rely on", async () => {
    const db = await openDatabase(freshFile());
    await db.transaction(async (tx) => {
      await tx.execute(
        "INSERT INTO notes (id, owner_user_id, created_at, updated_at, crdt_doc, plaintext) VALUES ('n1', 'u', 1, 1, ?, 'hello')",
        [new Uint8Array(0)],
      );
      await tx.execute(
        "INSERT INTO projects (id, name, color, encryption_key, created_at, updated_at) VALUES ('p1', 'P', 'red', ?, 1, 1)",
        [Uint8Array.of(1)],
      );
      await tx.execute("INSERT INTO note_tags (note_id, tag) VALUES ('n1', 'Work')");
      await tx.execute("INSERT INTO note_reeval (note_id, min_version) VALUES ('n1', '9.0.0')");
      await tx.execute("INSERT INTO attachments (id, note_id) VALUES ('a1', 'n1')");
      await tx.execute("INSERT INTO attachment_reeval (attachment_id, min_version) VALUES ('a1', '9.0.0')");
      await tx.execute("INSERT INTO pending_key (note_id, epoch, entry, created_at) VALUES ('n1', 1, ?, 1)", [
        Uint8Array.of(2),
      ]);
    });

    // Defaults: a note is clean unless marked, a project dirty unless told otherwise.
    expect(await db.select("SELECT dirty FROM notes")).toEqual([{ dirty: 0 }]);
    expect(await db.select("SELECT dirty FROM projects")).toEqual([{ dirty: 1 }]);

    await expect(db.execute("INSERT INTO note_tags (note_id, tag) VALUES ('n1', 'WORK')")).rejects.toThrow(
      /UNIQUE constraint failed/,
    );
    await expect(db.execute("INSERT INTO reconcile_run (id) VALUES (2)")).rejects.toThrow(
      /CHECK constraint failed/,
    );
    await expect(db.execute("INSERT INTO note_tags (note_id, tag) VALUES ('missing', 'x')")).rejects.toThrow(
      /FOREIGN KEY constraint failed/,
    );

    await db.execute("DELETE FROM notes WHERE id = 'n1'");
    const left = await db.select(
      "SELECT (SELECT count(*) FROM note_tags) AS tags, (SELECT count(*) FROM note_reeval) AS reeval, " +
        "(SELECT count(*) FROM attachments) AS attachments, (SELECT count(*) FROM pending_key) AS parked",
    );
    expect(left).toEqual([{ tags: 0, reeval: 0, attachments: 1, parked: 1 }]);
    await db.execute("DELETE FROM attachments WHERE id = 'a1'");
    expect(await db.select("SELECT count(*) AS n FROM attachment_reeval")).toEqual([{ n: 0 }]);
  });

  it("moves notes to the leaving table and back column for column, searchable only when back", async () => {
    const db = await openDatabase(freshFile());
    await db.transaction(async (tx) => {
      await tx.execute(
        "INSERT INTO notes (id, owner_user_id, project_id, created_at, updated_at, crdt_doc, plaintext, html, " +
          "is_task, archived, import_id, reminder_at, server_clock, dirty, dirty_at) " +
          "VALUES ('n1', 'u', 'p1', 5, 6, ?, 'zebra crossing', '<p>z</p>', 1, 1, 'imp', 99, 42, 1, 7)",
        [Uint8Array.of(9, 8, 7)],
      );
    });
    const before = await db.select("SELECT * FROM notes");
    const search = () => db.select("SELECT rowid FROM notes_fts WHERE notes_fts MATCH 'zebra'");
    expect(await search()).toHaveLength(1);

    await db.transaction(async (tx) => {
      await tx.execute("INSERT INTO leaving_project_notes SELECT * FROM notes WHERE project_id = ?", ["p1"]);
      await tx.execute("DELETE FROM notes WHERE project_id = ?", ["p1"]);
    });
    expect(await search()).toHaveLength(0);

    await db.transaction(async (tx) => {
      await tx.execute("INSERT INTO notes SELECT * FROM leaving_project_notes WHERE project_id = ?", ["p1"]);
      await tx.execute("DELETE FROM leaving_project_notes WHERE project_id = ?", ["p1"]);
    });
    expect(await db.select("SELECT * FROM notes")).toEqual(before);
    expect(await search()).toHaveLength(1);
  });
});
