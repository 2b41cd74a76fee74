// The packed form of a statement against the real host: every value binds as its JSON form binds,
// and byte strings (the reason for the form) arrive whole.
import { describe, expect, it } from "vitest";
import { invoke } from "../host/invoke";
import { sqlLoad, txBegin, txCommit, txSelect } from "./commands";
import { packStatement } from "./packedStatement";
import { dbHostForFile } from "./testHost";
import type { SqlParam } from "./types";

const { freshFile } = dbHostForFile();

const READ = "SELECT typeof(v) AS k, quote(v) AS q FROM v";

async function openTx(txId: number): Promise<void> {
  const db = await sqlLoad(`sqlite:${freshFile()}`);
  await invoke("plugin:sql|execute", { db, query: "CREATE TABLE v (v)", values: [] });
  await txBegin(db, txId);
}

/** What a value is stored as, written by `write` into a table of one untyped column. */
async function stored(txId: number, write: () => Promise<unknown>): Promise<unknown> {
  await invoke("sql_transaction_execute", { txId, query: "DELETE FROM v", values: [] });
  await write();
  return (await txSelect(txId, READ, []))[0];
}

const insert = (txId: number, value: SqlParam) => ({
  txId,
  query: "INSERT INTO v VALUES (?)",
  values: [value],
});

describe("a packed statement", () => {
  it("binds each value as the JSON form does", async () => {
    await openTx(1);
    const long = "é".repeat(40) + "x".repeat(100);
    const values: SqlParam[] = [
      null,
      0,
      -0,
      3,
      -2.5,
      2 ** 53 + 2,
      Number.NaN,
      Number.POSITIVE_INFINITY,
      "",
      "plain",
      "café 😀 ✓",
      long,
      "x".repeat(63),
      new Uint8Array(0),
      Uint8Array.of(0, 1, 255),
      new Uint8Array(new ArrayBuffer(8), 2, 3).fill(9),
    ];
    for (const value of values) {
      const asJson = await stored(1, () => invoke("sql_transaction_execute", insert(1, value)));
      const { query, values: bound } = insert(1, value);
      const asPacked = await stored(1, () =>
        invoke("sql_transaction_execute", packStatement(1, query, bound)),
      );
      expect(asPacked, String(value)).toEqual(asJson);
    }
    await txCommit(1);
  });

  it("writes a lone surrogate as U+FFFD and carries a large byte string whole", async () => {
    await openTx(2);
    const lone = await stored(2, () =>
      invoke("sql_transaction_execute", packStatement(2, "INSERT INTO v VALUES (?)", ["a\ud800b"])),
    );
    expect(lone).toEqual({ k: "text", q: "'a\ufffdb'" });
    const big = Uint8Array.from({ length: 300_000 }, (_, i) => (i * 7) & 0xff);
    await invoke("sql_transaction_execute", packStatement(2, "INSERT INTO v VALUES (?)", [big]));
    const [row] = await txSelect<{ v: Uint8Array }>(2, "SELECT v FROM v WHERE typeof(v) = 'blob'", []);
    expect(row!.v.byteLength).toBe(big.byteLength);
    expect(Buffer.compare(row!.v, big)).toBe(0);
    await txCommit(2);
  });
});
