import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";

import { afterEach, describe, expect, it, vi } from "vitest";

import { invoke } from "../host/invoke";
import { logger } from "../host/logger";
import { closeDatabase, deleteDatabase, openDatabase } from "./database";
import { withQueryTiming, setQueryTimingSink, type QueryTiming } from "./queryTiming";
import { dbHostForFile } from "./testHost";
import type { DbAdapter } from "./types";

const { sent, sentNames, timeline, freshFile, configDir } = dbHostForFile();
afterEach(async () => {
  vi.restoreAllMocks();
  await closeDatabase();
});

const txIdsOf = (cmd: string) => sent.filter((s) => s.cmd === cmd).map((s) => s.args.txId as number);

async function withTable(): Promise<DbAdapter> {
  const db = await openDatabase(freshFile());
  await db.execute("CREATE TABLE t (k TEXT PRIMARY KEY, v INTEGER)");
  return db;
}

describe("opening and closing", () => {
  it("opens a file once, however often it is asked, and closes it before another file", async () => {
    const file = freshFile();
    const [a, b] = await Promise.all([openDatabase(file), openDatabase(file)]);
    expect(a).toBe(b);
    expect(await openDatabase(file)).toBe(a);
    expect(sent.filter((s) => s.cmd === "plugin:sql|load")).toEqual([
      { cmd: "plugin:sql|load", args: { db: `sqlite:${file}` } },
    ]);
    expect(sent[1]).toEqual({
      cmd: "plugin:sql|execute",
      args: { db: `sqlite:${file}`, query: "PRAGMA journal_mode = WAL;", values: [] },
    });

    sent.length = 0;
    const other = await openDatabase(freshFile());
    expect(other).not.toBe(a);
    expect(sentNames().slice(0, 2)).toEqual(["plugin:sql|close", "plugin:sql|load"]);
    expect(sent[0]!.args).toEqual({});
  });

  it.each(["", ".", "..", "../qira.db", "a/b.db", "a\\b.db", "a\0.db"])(
    "refuses the file name %j before anything is sent",
    async (name) => {
      await expect(openDatabase(name)).rejects.toThrow(/^invalid database file name/);
      expect(sent).toEqual([]);
    },
  );

  it("opens qira.db when no name is given", async () => {
    await openDatabase();
    expect(sent[0]).toEqual({ cmd: "plugin:sql|load", args: { db: "sqlite:qira.db" } });
  });

  it("on an up-to-date database sends only the log table check and its select", async () => {
    const file = freshFile();
    await openDatabase(file);
    await closeDatabase();
    sent.length = 0;
    await openDatabase(file);
    expect(sent.map((s) => [s.cmd, s.args.query])).toEqual([
      ["plugin:sql|load", undefined],
      ["plugin:sql|execute", "PRAGMA journal_mode = WAL;"],
      ["plugin:sql|execute", "CREATE TABLE IF NOT EXISTS _migrations (id INTEGER PRIMARY KEY)"],
      ["plugin:sql|select", "SELECT id FROM _migrations ORDER BY id"],
    ]);
  });

  it("closing lets queued work finish first: nothing is lost", async () => {
    const file = freshFile();
    const db = await openDatabase(file);
    await db.execute("CREATE TABLE t (k TEXT PRIMARY KEY, v INTEGER)");
    const work = Array.from({ length: 20 }, (_, i) =>
      i % 2
        ? db.execute("INSERT INTO t (k, v) VALUES (?, ?)", [`k${i}`, i])
        : db.transaction(async (tx) => {
            await tx.execute("INSERT INTO t (k, v) VALUES (?, ?)", [`k${i}`, i]);
            return i;
          }),
    );
    const closed = closeDatabase();
    const results = await Promise.allSettled(work);
    await closed;
    expect(results.filter((r) => r.status === "rejected")).toEqual([]);
    expect(sentNames().at(-1)).toBe("plugin:sql|close");

    const again = await openDatabase(file);
    expect(await again.select("SELECT count(*) AS n FROM t")).toEqual([{ n: 20 }]);
  });

  it("deleting removes the file with its -wal and -shm; nothing is sent when none is open", async () => {
    const file = freshFile();
    const db = await openDatabase(file);
    await db.execute("CREATE TABLE t (k TEXT)");
    const dir = await configDir();
    const paths = ["", "-wal", "-shm"].map((s) => path.join(dir, file + s));
    expect(existsSync(paths[0]!)).toBe(true);
    const warn = vi.spyOn(logger, "warn");

    sent.length = 0;
    await deleteDatabase();
    expect(sent.filter((s) => s.cmd === "plugin:fs|remove").map((s) => s.args)).toEqual(
      paths.map((p) => ({ path: `${dir}/${path.basename(p)}` })),
    );
    for (const p of paths) expect(existsSync(p)).toBe(false);
    expect(warn).not.toHaveBeenCalled();

    sent.length = 0;
    await deleteDatabase();
    expect(sent).toEqual([]);
  });
  it("after an open that fails in a migration, opens again without closing, and delete still removes the file", async () => {
    // A database of some other program: its own account table stops the first migration.
    const file = freshFile();
    const foreign = await invoke<string>("plugin:sql|load", { db: `sqlite:${file}` });
    await invoke("plugin:sql|execute", { db: foreign, query: "CREATE TABLE account (x)", values: [] });
    await invoke("plugin:sql|close", {});

    await expect(openDatabase(file)).rejects.toThrow(/table account already exists/);
    sent.length = 0;
    await expect(openDatabase(file)).rejects.toThrow(/table account already exists/);
    expect(sentNames()[0]).toBe("plugin:sql|load");

    await deleteDatabase();
    const dir = await configDir();
    expect(existsSync(path.join(dir, file))).toBe(false);
    const db = await openDatabase(file);
    expect(await db.select("SELECT count(*) AS n FROM _migrations")).toEqual([{ n: 33 }]);
  });

  it("a removal that fails for another reason than a missing file is logged, and the next still runs", async () => {
    const file = freshFile();
    await openDatabase(file);
    await closeDatabase();
    const dir = await configDir();
    // A non-empty directory in place of the shared-memory file cannot be removed.
    mkdirSync(path.join(dir, `${file}-shm`));
    writeFileSync(path.join(dir, `${file}-shm`, "x"), "x");
    await openDatabase(file);
    const warn = vi.spyOn(logger, "warn").mockImplementation(() => undefined);

    await deleteDatabase();
    expect(existsSync(path.join(dir, file))).toBe(false);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn).toHaveBeenCalledWith(expect.stringContaining(`could not remove ${file}-shm`));
  });
});

describe("the outer adapter", () => {
  it("refuses byte arrays with the exact text, and the next item still runs", async () => {
    const db = await withTable();
    sent.length = 0;
    const refused = db.execute("INSERT INTO t (k, v) VALUES (?, ?)", ["a", Uint8Array.of(1)] as never);
    const next = db.execute("INSERT INTO t (k, v) VALUES ('b', 2)");
    await expect(refused).rejects.toThrow(
      /^blob params must be written inside a transaction, not the outer adapter$/,
    );
    expect(await next).toEqual({ rowsAffected: 1 });
    expect(sent).toEqual([
      {
        cmd: "plugin:sql|execute",
        args: {
          db: expect.stringMatching(/^sqlite:/),
          query: "INSERT INTO t (k, v) VALUES ('b', 2)",
          values: [],
        },
      },
    ]);
  });

  it("runs items strictly in call order, and a failed one does not stop the queue", async () => {
    const db = await withTable();
    const order: string[] = [];
    const calls = [
      db.execute("INSERT INTO t (k, v) VALUES ('a', 1)").then(() => order.push("insert a")),
      db.execute("INSERT INTO t (k, v) VALUES ('a', 1)").catch(() => order.push("duplicate fails")),
      db.transaction(async (tx) => {
        await tx.execute("UPDATE t SET v = v + 1");
        order.push("transaction");
      }),
      db.select("SELECT v FROM t").then((rows) => order.push(`select ${JSON.stringify(rows)}`)),
    ];
    await Promise.all(calls);
    expect(order).toEqual(["insert a", "duplicate fails", "transaction", 'select [{"v":2}]']);
  });

  it("calls an onCommit callback at once", () => {
    return withTable().then((db) => {
      const fn = vi.fn(() => 5);
      db.onCommit(fn);
      expect(fn).toHaveBeenCalledTimes(1);
    });
  });

  it("gives blob columns back as byte arrays, whatever table they come from", async () => {
    const db = await openDatabase(freshFile());
    await db.transaction(async (tx) => {
      await tx.execute("INSERT INTO drafts (target, payload) VALUES ('a', ?), ('b', ?)", [
        Uint8Array.of(0, 127, 255),
        new Uint8Array(0),
      ]);
      await tx.execute(
        "INSERT INTO notes (id, owner_user_id, created_at, updated_at, crdt_doc) VALUES ('n', 'u', 1, 1, ?)",
        [Uint8Array.of(1, 2, 3)],
      );
    });
    expect(await db.select("SELECT target, payload FROM drafts ORDER BY target")).toEqual([
      { target: "a", payload: Uint8Array.of(0, 127, 255) },
      { target: "b", payload: new Uint8Array(0) },
    ]);
    const [row] = await db.select<{ crdt_doc: unknown; other: unknown; none: unknown }>(
      "SELECT crdt_doc, crdt_doc AS other, NULL AS signature FROM notes",
    );
    // Every byte column comes back as bytes, whatever its name.
    expect(row).toEqual({ crdt_doc: Uint8Array.of(1, 2, 3), other: Uint8Array.of(1, 2, 3), signature: null });
    expect(row!.other).toBeInstanceOf(Uint8Array);
    const inTx = await db.transaction((tx) => tx.select<{ crdt_doc: unknown }>("SELECT crdt_doc FROM notes"));
    expect(inTx[0]!.crdt_doc).toEqual(Uint8Array.of(1, 2, 3));
  });
});

describe("transactions", () => {
  it("commit, then run the callbacks of every nesting level in order, with one BEGIN and one COMMIT", async () => {
    const db = await withTable();
    sent.length = 0;
    const calls: string[] = [];
    const value = await db.transaction(async (tx) => {
      tx.onCommit(() => calls.push("outer 1"));
      const inner = await tx.transaction(async (same) => {
        expect(same).toBe(tx);
        await same.execute("INSERT INTO t (k, v) VALUES ('a', 1)");
        same.onCommit(() => calls.push("inner"));
        return "inner value";
      });
      tx.onCommit(() => calls.push("outer 2"));
      expect(calls).toEqual([]);
      return inner;
    });
    expect(value).toBe("inner value");
    expect(calls).toEqual(["outer 1", "inner", "outer 2"]);
    expect(sentNames()).toEqual([
      "sql_transaction_begin",
      "sql_transaction_execute",
      "sql_transaction_commit",
    ]);
    const [id] = txIdsOf("sql_transaction_begin");
    expect(new Set(sent.map((s) => s.args.txId))).toEqual(new Set([id]));
  });

  it("a throwing function rolls back, rethrows the same error and runs no callback", async () => {
    const db = await withTable();
    const boom = new Error("boom");
    const callback = vi.fn();
    sent.length = 0;
    const failing = db.transaction(async (tx) => {
      tx.onCommit(callback);
      await tx.execute("INSERT INTO t (k, v) VALUES ('a', 1)");
      throw boom;
    });
    await expect(failing).rejects.toBe(boom);
    expect(sentNames()).toEqual([
      "sql_transaction_begin",
      "sql_transaction_execute",
      "sql_transaction_rollback",
    ]);
    expect(callback).not.toHaveBeenCalled();
    expect(await db.select("SELECT * FROM t")).toEqual([]);
  });

  it("a commit that fails rolls back and fails with the commit's error", async () => {
    const db = await openDatabase(freshFile());
    const callback = vi.fn();
    sent.length = 0;
    const failing = db.transaction(async (tx) => {
      tx.onCommit(callback);
      // Checked only at COMMIT: a tag row for a note that does not exist.
      await tx.execute("PRAGMA defer_foreign_keys = ON");
      await tx.execute("INSERT INTO note_tags (note_id, tag) VALUES ('missing', 'x')");
    });
    await expect(failing).rejects.toThrow(/FOREIGN KEY constraint failed/);
    // The host rolls back a commit that fails: nothing follows it.
    expect(sentNames().at(-1)).toBe("sql_transaction_commit");
    expect(callback).not.toHaveBeenCalled();
    expect(await db.select("SELECT * FROM note_tags")).toEqual([]);
  });

  it("a BEGIN that fails fails the transaction with its error, and nothing of it is written", async () => {
    const db = await withTable();
    await closeDatabase();
    const callback = vi.fn();
    const failing = db.transaction(async (tx) => {
      tx.onCommit(callback);
      await tx.execute("INSERT INTO t (k, v) VALUES ('a', 1)");
    });
    await expect(failing).rejects.toThrow("the database pool is closed");
    expect(callback).not.toHaveBeenCalled();
  });

  it("sends the statements behind the begin without waiting for a reply, and the host keeps their order", async () => {
    const db = await withTable();
    timeline.length = 0;
    await db.transaction((tx) => {
      void tx.execute("INSERT INTO t (k, v) VALUES ('a', 1)");
      // Binding enough bytes, it goes packed: a turn later than the JSON one after it.
      void tx.execute("UPDATE t SET k = CAST(? AS TEXT) || k", [new Uint8Array(4096).fill(98)]);
      void tx.execute("UPDATE t SET v = length(k)");
    });
    expect(timeline.slice(0, 4).every((r) => r.startsWith("sent"))).toBe(true);
    expect(await db.select("SELECT v FROM t")).toEqual([{ v: 4097 }]);
  });

  it("a statement it did not wait for that fails rolls it back with that statement's error", async () => {
    const db = await withTable();
    const callback = vi.fn();
    const failing = db.transaction((tx) => {
      tx.onCommit(callback);
      void tx.execute("INSERT INTO t (k, v) VALUES ('a', 1)").catch(() => undefined);
      void tx.execute("INSERT INTO t (k, v) VALUES ('a', 2)").catch(() => undefined);
      void tx.execute("INSERT INTO t (k, v) VALUES ('b', 3)").catch(() => undefined);
    });
    await expect(failing).rejects.toThrow(/UNIQUE constraint failed/);
    expect(callback).not.toHaveBeenCalled();
    expect(await db.select("SELECT * FROM t")).toEqual([]);
  });

  it("a throwing callback is logged, the next one runs and the value still arrives", async () => {
    const db = await withTable();
    const error = vi.spyOn(logger, "error").mockImplementation(() => undefined);
    const after = vi.fn();
    const value = await db.transaction((tx) => {
      tx.onCommit(() => {
        throw new Error("callback broke");
      });
      tx.onCommit(after);
      return 7;
    });
    expect(value).toBe(7);
    expect(after).toHaveBeenCalledTimes(1);
    expect(error).toHaveBeenCalledWith(expect.stringMatching(/^onCommit callback failed.*callback broke/));
  });

  it("waits for statements still in flight before it commits", async () => {
    const db = await withTable();
    sent.length = 0;
    await db.transaction((tx) => {
      void tx.execute("INSERT INTO t (k, v) VALUES ('a', 1)");
      void tx.execute("INSERT INTO t (k, v) VALUES ('b', 2)");
    });
    expect(await db.select("SELECT k FROM t ORDER BY k")).toEqual([{ k: "a" }, { k: "b" }]);
  });

  it("takes ids from one page-wide counter that goes on across databases", async () => {
    // A new database's 33 migrations each run in a transaction of their own.
    const first = await openDatabase(freshFile());
    await first.transaction(() => undefined);
    const second = await openDatabase(freshFile());
    await second.transaction(() => undefined);
    const ids = txIdsOf("sql_transaction_begin");
    expect(ids).toHaveLength(2 * 34);
    expect(ids).toEqual(ids.map((_, i) => ids[0]! + i));
  });
});

describe("query timing", () => {
  it("wraps each transaction handle once, so nested calls see one object, and times statements when on", async () => {
    const timings: QueryTiming[] = [];
    setQueryTimingSink({ isEnabled: () => true, record: (t) => timings.push(t) });
    try {
      const db = withQueryTiming(await withTable());
      await db.transaction(async (tx) => {
        await tx.transaction(async (nested) => {
          expect(nested).toBe(tx);
          await nested.execute("INSERT INTO t (k, v) VALUES ('a', 1)");
        });
      });
      await expect(db.select("SELECT nope FROM t")).rejects.toThrow();
      expect(timings.map(({ sql, kind }) => ({ sql, kind }))).toEqual([
        { sql: "INSERT INTO t (k, v) VALUES ('a', 1)", kind: "execute" },
        { sql: "SELECT nope FROM t", kind: "select" },
      ]);
      expect(timings.every((t) => t.durationMs >= 0)).toBe(true);
    } finally {
      setQueryTimingSink(undefined);
    }
  });
});
