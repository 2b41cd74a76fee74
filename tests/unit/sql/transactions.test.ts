// The SQL plugin and the transaction commands through the real host (headless harness), on real
// database files: what the page's adapter relies on, checked on the JSON text the host sends (and
// on the rows of a select as the page gets them, written as JSON with bytes as number lists).
import { describe, expect, it } from "vitest";

import { harnessForFile } from "../../harness";

const harness = harnessForFile();
const DB = "sqlite:tx.db";

const raw = (cmd: string, args: unknown) => harness.current.invokeRaw(cmd, args);
const call = <T = unknown>(cmd: string, args: unknown) => harness.current.invoke<T>(cmd, args);
const execute = (query: string, values: unknown[] = []) =>
  call<[number, number]>("plugin:sql|execute", { db: DB, query, values });
const select = (query: string, values: unknown[] = []) =>
  call<unknown[]>("plugin:sql|select", { db: DB, query, values });
const begin = (txId: number, db = DB) => call("sql_transaction_begin", { db, txId });
const commit = (txId: number) => call("sql_transaction_commit", { txId });
const rollback = (txId: number) => call("sql_transaction_rollback", { txId });
const txExecute = (txId: number, query: string, values: unknown[] = []) =>
  call<number>("sql_transaction_execute", { txId, query, values });
const txSelectText = async (txId: number, query: string, values: unknown[] = []) =>
  JSON.stringify(await call("sql_transaction_select", { txId, query, values }), (_key, v: unknown) =>
    v instanceof Uint8Array ? Array.from(v) : v,
  );

describe("SQL plugin and transactions through the host", () => {
  it("loads a database in the app's folder, as the adapter opens it", async () => {
    expect(await call("plugin:sql|load", { db: DB })).toBe(DB);
    expect(await execute("PRAGMA journal_mode = WAL;")).toEqual([0, 0]);
    expect(await execute("CREATE TABLE v(i INTEGER, t TEXT, r REAL, b BLOB)")).toEqual([0, 0]);
    const { existsSync } = await import("node:fs");
    expect(existsSync(`${harness.current.appDataDir}/tx.db`)).toBe(true);
  });

  it("commits, rolls back and refuses ended or unknown ids", async () => {
    await begin(1);
    expect(await txExecute(1, "INSERT INTO v (i) VALUES (?)", [1])).toBe(1);
    expect(await rollback(1)).toBeNull();
    await begin(2);
    await txExecute(2, "INSERT INTO v (i) VALUES (?)", [2]);
    expect(await commit(2)).toBeNull();
    expect(await select("SELECT i FROM v")).toEqual([{ i: 2 }]);
    await expect(commit(2)).rejects.toThrow(/^unknown transaction: 2$/);
    expect(await rollback(99)).toBeNull();
    await expect(begin(3, "sqlite:never.db")).rejects.toThrow(/^database not loaded: sqlite:never\.db$/);
    await expect(txExecute(3, "SELECT 1")).rejects.toThrow(/^unknown transaction: 3$/);
    await execute("DELETE FROM v");
  });

  it("binds every number as REAL, arrays as BLOBs, and refuses non-bytes in an array", async () => {
    await begin(10);
    const stored: [string, string, string][] = [
      // [values as JSON text, column, what comes back as JSON text]
      ["[3]", "i", '[{"v":3,"k":"integer"}]'],
      ["[3]", "t", '[{"v":"3.0","k":"text"}]'],
      ["[3]", "r", '[{"v":3,"k":"real"}]'],
      ["[9007199254740993]", "b", '[{"v":9007199254740992,"k":"real"}]'],
      ["[[0,255]]", "b", '[{"v":[0,255],"k":"blob"}]'],
      ["[[]]", "b", '[{"v":[],"k":"blob"}]'],
      ["[1.5]", "b", '[{"v":1.5,"k":"real"}]'],
      ['["a"]', "b", '[{"v":"a","k":"text"}]'],
      ["[null]", "b", '[{"v":null,"k":"null"}]'],
      ["[true]", "b", '[{"v":"true","k":"text"}]'],
    ];
    for (const [values, column, expected] of stored) {
      await txExecute(10, "DELETE FROM v");
      const insert = `INSERT INTO v (${column}) VALUES (?)`;
      expect(await raw("sql_transaction_execute", `{"txId":10,"query":"${insert}","values":${values}}`)).toBe(
        "1",
      );
      expect(await txSelectText(10, `SELECT ${column} AS v, typeof(${column}) AS k FROM v`)).toBe(expected);
    }
    const refused: [string, string][] = [
      ["[256]", "256"],
      ["[-1]", "-1"],
      ["[1.5]", "1.5"],
      ['["a"]', '"a"'],
      ["[null]", "null"],
      ["[[1]]", "[1]"],
    ];
    for (const [array, shown] of refused) {
      await expect(
        raw(
          "sql_transaction_execute",
          `{"txId":10,"query":"INSERT INTO v (b) VALUES (?)","values":[${array}]}`,
        ),
      ).rejects.toThrow(`blob param element is not a byte (0..=255): ${shown}`);
      // The transaction is still usable.
      expect(await txSelectText(10, "SELECT count(*) AS n FROM v")).toBe('[{"n":1}]');
    }
    // A Uint8Array from the page travels as an array of numbers and is stored as a BLOB; it comes
    // back as a Uint8Array.
    expect(await txExecute(10, "UPDATE v SET b = ?", [new Uint8Array([1, 2, 254])])).toBe(1);
    expect(await call("sql_transaction_select", { txId: 10, query: "SELECT b FROM v", values: [] })).toEqual([
      { b: Uint8Array.of(1, 2, 254) },
    ]);
    await rollback(10);
  });

  it("reads values by their storage class, in column order", async () => {
    await begin(11);
    const cases: [string, string][] = [
      ["SELECT 1 AS a, 2 AS b, 3 AS a", '[{"a":3,"b":2}]'],
      ["SELECT 2 AS z, 1 AS y", '[{"z":2,"y":1}]'],
      ["SELECT 9223372036854775807 AS m", '[{"m":9223372036854776000}]'],
      ["SELECT 9e999 AS inf", '[{"inf":null}]'],
      ["SELECT CAST(x'ff' AS TEXT) AS bad", '[{"bad":null}]'],
    ];
    for (const [query, expected] of cases) expect(await txSelectText(11, query)).toBe(expected);
    expect(await txSelectText(11, "INSERT INTO v (i, t) VALUES (7, 'x'), (8, 'y') RETURNING i, t")).toBe(
      '[{"i":7,"t":"x"},{"i":8,"t":"y"}]',
    );
    expect(await rollback(11)).toBeNull();
    expect(await select("SELECT count(*) AS n FROM v")).toEqual([{ n: 0 }]);
  });

  it("counts only the rows that statements changed in a text with DDL", async () => {
    expect(await execute("INSERT INTO v (i) VALUES (1), (2); CREATE TABLE w(z); -- done")).toEqual([2, 2]);
    await begin(12);
    expect(await txExecute(12, "UPDATE v SET t = 'u'; CREATE INDEX vi ON v(i); DROP INDEX vi")).toBe(2);
    await commit(12);
  });

  it("refuses bad arguments with a clear text and changes nothing", async () => {
    const bad: [string, unknown][] = [
      ["sql_transaction_begin", { txId: 20 }],
      ["sql_transaction_begin", { db: DB, txId: -1 }],
      ["sql_transaction_begin", { db: DB, txId: 1.5 }],
      ["sql_transaction_begin", { db: DB, txId: "20" }],
      ["sql_transaction_execute", { txId: 20, query: "SELECT 1", values: {} }],
      ["sql_transaction_select", { txId: 20, values: [] }],
    ];
    for (const [cmd, args] of bad) {
      await expect(call(cmd, args)).rejects.toThrow(new RegExp(`^command ${cmd}: argument \\w+ must be`));
    }
    await expect(commit(20)).rejects.toThrow("unknown transaction: 20");
  });

  it("a new page load rolls back what the old page left open", async () => {
    await begin(1);
    expect(await txExecute(1, "INSERT INTO v (t) VALUES ('abandoned')")).toBe(1); // takes the write lock
    await harness.current.reload();
    // The new page's first write goes outside a transaction (as its migrations do) and would
    // otherwise wait for the busy time-out and fail with "database is locked".
    expect((await execute("INSERT INTO v (t) VALUES ('fresh')"))[0]).toBe(1);
    await expect(commit(1)).rejects.toThrow("unknown transaction: 1");
    expect(await select("SELECT t FROM v WHERE t IS NOT NULL AND t != 'u'")).toEqual([{ t: "fresh" }]);
  });

  it("close leaves the closed database under its name", async () => {
    expect(await call("plugin:sql|close", {})).toBeNull();
    await expect(begin(30)).rejects.toThrow("the database pool is closed");
    await expect(select("SELECT 1")).rejects.toThrow("the database pool is closed");
    expect(await call("plugin:sql|load", { db: DB })).toBe(DB);
    expect(await select("SELECT count(*) AS n FROM v")).toEqual([{ n: 3 }]);
  });
});
