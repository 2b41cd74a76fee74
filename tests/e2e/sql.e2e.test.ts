// Databases in the real host: a reload of the page in the middle of an open transaction must not
// leave the old page's write lock behind.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { By, until } from "selenium-webdriver";

import { makeProfile, startDriverSession, type DriverSession } from "./app";

describe("databases in the web view", () => {
  const profile = makeProfile();
  let session: DriverSession;

  beforeAll(async () => {
    session = await startDriverSession(profile.env);
  });
  afterAll(async () => {
    await session?.close();
    profile.remove();
  });

  const booted = () => session.driver.wait(until.elementLocated(By.css("#boot-status[data-state]")), 30_000);
  const inPage = <T>(body: string): Promise<T> =>
    session.inPage<T>(
      body,
      `const db = "sqlite:e2e.db";
       const run = (query) => invoke("plugin:sql|execute", { db, query, values: [] });`,
    );

  it("a reload in the middle of a transaction leaves the database writable at once", async () => {
    await booted();
    const inserted = await inPage(`
      await invoke("plugin:sql|load", { db });
      await run("PRAGMA journal_mode = WAL;");
      await run("CREATE TABLE t(x)");
      await invoke("sql_transaction_begin", { db, txId: 1 });
      return await invoke("sql_transaction_execute", {
        txId: 1, query: "INSERT INTO t VALUES ('abandoned')", values: [] });`);
    expect(inserted).toBe(1);

    await session.driver.navigate().refresh();
    await booted();
    // The new page loads the database as the adapter does and writes outside a transaction, as its
    // migrations do; the old transaction would make this wait out the busy time-out and fail.
    const after = await inPage(`
      await invoke("plugin:sql|load", { db });
      const [changed] = await run("INSERT INTO t VALUES ('fresh')");
      const rows = await invoke("plugin:sql|select", { db, query: "SELECT x FROM t", values: [] });
      return { changed, rows };`);
    expect(after).toEqual({ changed: 1, rows: [{ x: "fresh" }] });
  });
});
