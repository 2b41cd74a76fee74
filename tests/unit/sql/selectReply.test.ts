// How select results and page loads travel through the real host (headless harness): the rows
// as the page gets them, commands of a replaced page load, replies too large for the page.
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";

import { harnessForFile } from "../../harness";
import { badNameDb, comparable, selectCases } from "./selectCases";

const harness = harnessForFile();
const DB = "sqlite:select.db";
const call = <T = unknown>(cmd: string, args: unknown, pageLoad?: number) =>
  harness.current.invoke<T>(cmd, args, pageLoad === undefined ? {} : { pageLoad });
const select = (query: string, db = DB) =>
  call<Record<string, unknown>[]>("plugin:sql|select", { db, query, values: [] });
const execute = (query: string, values: unknown[] = []) =>
  call("plugin:sql|execute", { db: DB, query, values });

describe("select results through the harness", () => {
  it("load", async () => {
    mkdirSync(harness.current.appDataDir, { recursive: true });
    execFileSync("sqlite3", [path.join(harness.current.appDataDir, badNameDb.file), badNameDb.setup]);
    for (const db of [DB, `sqlite:${badNameDb.file}`]) expect(await call("plugin:sql|load", { db })).toBe(db);
    await execute("CREATE TABLE t(x)");
  });

  it.each(selectCases)("$name, outside and inside a transaction", async (c) => {
    const db = c.onBadNameDb ? `sqlite:${badNameDb.file}` : DB;
    expect(comparable(await select(c.query, db))).toEqual(comparable(c.rows));
    await call("sql_transaction_begin", { db, txId: 1 });
    try {
      const rows = await call<Record<string, unknown>[]>("sql_transaction_select", {
        txId: 1,
        query: c.query,
        values: [],
      });
      expect(comparable(rows)).toEqual(comparable(c.rows));
    } finally {
      await call("sql_transaction_rollback", { txId: 1 });
    }
  });

  it("refuses a reply over 256 MiB before it is built, and the host goes on", async () => {
    // No value larger than a reply may carry is made at all; several smaller ones are refused
    // while stepping, before the row that would pass the limit is copied.
    const tooBig = /^sqlite error 18: string or blob too big/;
    await expect(select("SELECT zeroblob(1000000000) AS z")).rejects.toThrow(tooBig);
    await expect(
      select("SELECT zeroblob(140000000) AS z UNION ALL SELECT zeroblob(140000000)"),
    ).rejects.toThrow(/^the query's result is larger than 256 MiB, the most one reply may carry/);
    await call("sql_transaction_begin", { db: DB, txId: 2 });
    await expect(
      call("sql_transaction_select", { txId: 2, query: "SELECT randomblob(300000000) AS r", values: [] }),
    ).rejects.toThrow(tooBig);
    expect(await call("sql_transaction_execute", { txId: 2, query: "INSERT INTO t VALUES (1)", values: [] })).toBe(1);
    await call("sql_transaction_rollback", { txId: 2 });
    expect(await call("plugin:app|version", {})).toBe("1.0.5");
  });
});

describe("commands of a replaced page load", () => {
  it("are refused without running and change nothing", async () => {
    const old = harness.current.pageLoad;
    await call("sql_transaction_begin", { db: DB, txId: 1 });
    await harness.current.reload();
    expect(harness.current.pageLoad).toBe(old + 1);
    // The new page opens the transaction of the same id the old page was using.
    await call("sql_transaction_begin", { db: DB, txId: 1 });
    expect(
      await call("sql_transaction_execute", { txId: 1, query: "INSERT INTO t VALUES ('new')", values: [] }),
    ).toBe(1);
    const stale: [string, unknown][] = [
      ["plugin:sql|execute", { db: DB, query: "INSERT INTO t VALUES ('old')", values: [] }],
      ["sql_transaction_execute", { txId: 1, query: "INSERT INTO t VALUES ('old')", values: [] }],
      ["sql_transaction_select", { txId: 1, query: "SELECT 1", values: [] }],
      ["sql_transaction_commit", { txId: 1 }],
      ["sql_transaction_rollback", { txId: 1 }],
      ["sql_transaction_begin", { db: DB, txId: 2 }],
    ];
    for (const [cmd, args] of stale)
      await expect(call(cmd, args, old), cmd).rejects.toThrow(/^page was reloaded$/);
    // The new load's transaction is as it was: its own row only, and still open.
    const inside = await call<unknown[]>("sql_transaction_select", {
      txId: 1,
      query: "SELECT x FROM t",
      values: [],
    });
    expect(inside).toEqual([{ x: "new" }]);
    await call("sql_transaction_commit", { txId: 1 });
    expect(await select("SELECT x FROM t")).toEqual([{ x: "new" }]);
    await expect(call("sql_transaction_commit", { txId: 2 })).rejects.toThrow("unknown transaction: 2");
  });
});
