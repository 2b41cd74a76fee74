// Database commands that wait, through the real host (headless harness): waiting for a pool
// connection or for a close holds no worker, so every other command still answers.
import { describe, expect, it } from "vitest";

import { harnessForFile } from "../../harness";

const harness = harnessForFile();
const DB = "sqlite:waiting.db";
const call = <T = unknown>(cmd: string, args: unknown = {}) => harness.current.invoke<T>(cmd, args);
const begin = (txId: number) => call("sql_transaction_begin", { db: DB, txId });
const txExecute = (txId: number, query: string) =>
  call("sql_transaction_execute", { txId, query, values: [] });

describe("commands that wait", () => {
  it("eleven statements waiting on a pool of ten leave the workers free", async () => {
    expect(await call("plugin:sql|load", { db: DB })).toBe(DB);
    await call("plugin:sql|execute", { db: DB, query: "CREATE TABLE t(x)", values: [] });
    for (let id = 1; id <= 10; id++) await begin(id); // each holds one of the ten connections
    let answered = 0;
    const waiting = Array.from({ length: 11 }, (_, i) =>
      call<unknown[]>("plugin:sql|select", { db: DB, query: `SELECT ${i} AS i`, values: [] }).finally(() => {
        answered += 1;
      }),
    );
    const waitingBegin = begin(11);
    expect(await call("plugin:app|version")).toBe("1.0.5");
    expect(answered).toBe(0);
    // One connection comes back: the waiting commands get it in turn, in the order in which they
    // reached the pool. That is not the order sent, as each command starts on a worker of its own:
    // the begin may come before some selects, which then wait until its transaction ends.
    await call("sql_transaction_commit", { txId: 1 });
    await waitingBegin;
    expect(await txExecute(11, "INSERT INTO t VALUES (11)")).toBe(1);
    await call("sql_transaction_rollback", { txId: 11 });
    expect(await Promise.all(waiting)).toEqual(Array.from({ length: 11 }, (_, i) => [{ i }]));
    for (let id = 2; id <= 10; id++) await call("sql_transaction_rollback", { txId: id });
  });

  it("a long select holds back none of the commands sent after it", async () => {
    let answered = false;
    const long = call<{ n: number }[]>("plugin:sql|select", {
      db: DB,
      query:
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 3000000) " +
        "SELECT count(*) AS n FROM c",
      values: [],
    }).finally(() => {
      answered = true;
    });
    for (let i = 0; i < 3; i++) {
      expect(await call("plugin:echo|echo", { i })).toEqual({ i });
      expect(await call("plugin:sql|select", { db: DB, query: "SELECT 1 AS one", values: [] })).toEqual([
        { one: 1 },
      ]);
    }
    expect(answered).toBe(false);
    expect(await long).toEqual([{ n: 3000000 }]);
  });

  it("a close while this page's transaction is open fails at once and changes nothing", async () => {
    await begin(20);
    expect(await txExecute(20, "INSERT INTO t VALUES (20)")).toBe(1);
    for (const args of [{}, { db: DB }]) {
      await expect(call("plugin:sql|close", args)).rejects.toThrow(
        /^cannot close (the databases|sqlite:waiting\.db): 1 transaction of this page still open; commit or roll back first$/,
      );
    }
    expect(await call("plugin:app|version")).toBe("1.0.5");
    expect(await txExecute(20, "INSERT INTO t VALUES (21)")).toBe(1);
    await call("sql_transaction_commit", { txId: 20 });
    expect(await call("plugin:sql|close", { db: DB })).toBeNull();
    expect(await call("plugin:sql|load", { db: DB })).toBe(DB);
    expect(await call("plugin:sql|select", { db: DB, query: "SELECT x FROM t", values: [] })).toEqual([
      { x: 20 },
      { x: 21 },
    ]);
  });

  it("a transaction of a replaced page load does not stop a close", async () => {
    await begin(30);
    await harness.current.reload(); // rolls the old page's transaction back
    expect(await call("plugin:sql|close", {})).toBeNull();
    expect(await call("plugin:app|version")).toBe("1.0.5");
  });
});
