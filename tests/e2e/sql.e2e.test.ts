// Databases in the real host: a reload of the page in the middle of an open transaction must not
// leave the old page's write lock behind, nor let the old page's commands in; select results come
// to the page as through the harness.
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { badNameDb, comparable, selectCases } from "../unit/sql/selectCases";
import { makeProfile, startDriverSession, type DriverSession } from "./app";

describe("databases in the web view", () => {
  const profile = makeProfile();
  let session: DriverSession;

  beforeAll(async () => {
    const appDir = path.join(profile.env.XDG_DATA_HOME!, "app.pemra.desktop");
    mkdirSync(appDir, { recursive: true, mode: 0o700 });
    execFileSync("sqlite3", [path.join(appDir, badNameDb.file), badNameDb.setup]);
    session = await startDriverSession(profile.env);
  });
  afterAll(async () => {
    await session?.close();
    profile.remove();
  });

  const booted = () => session.storesReady();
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

  it("select results reach the page as the table says", async () => {
    await booted();
    const cases = selectCases.map((c) => ({
      query: c.query,
      db: c.onBadNameDb ? `sqlite:${badNameDb.file}` : "sqlite:e2e.db",
    }));
    const got = await inPage<unknown>(`
      const cases = ${JSON.stringify(cases)};
      const hex = (b) => Array.from(b, (x) => x.toString(16).padStart(2, "0")).join("");
      const plain = (rows) => rows.map((row) => Object.keys(row).map((k) =>
        [k, row[k] instanceof Uint8Array ? { hex: hex(row[k]) } : row[k]]));
      const out = [];
      for (const c of cases) {
        await invoke("plugin:sql|load", { db: c.db });
        out.push(plain(await invoke("plugin:sql|select", { db: c.db, query: c.query, values: [] })));
      }
      return out;`);
    expect(got).toEqual(selectCases.map((c) => comparable(c.rows)));
  });

  it("commands of a replaced page load are refused and change nothing", async () => {
    await booted();
    // What the page's transport does once per load: ask for its load's number.
    const learn = `const pageLoad = await (await fetch("pemra-ipc://localhost/", { method: "POST" })).text();`;
    // A byte answer of the old page, held on the message channel and never collected (rows larger
    // than a message's reply carries in its text).
    const [old, held] = await inPage<[string, string]>(`${learn}
      await invoke("plugin:sql|load", { db });
      const held = await window.webkit.messageHandlers.pemraIpc.postMessage(pageLoad +
        "\\nplugin:sql|select\\n" + JSON.stringify({ db, query: "SELECT zeroblob(70000) AS big", values: [] }));
      return [pageLoad, held];`);
    expect(held).toMatch(/^H[0-9]+$/);
    await session.driver.navigate().refresh();
    await booted();
    const after = await inPage<unknown>(`
      ${learn}
      const asOld = async (cmd, args) => {
        const r = await fetch("pemra-ipc://localhost/" + encodeURIComponent(cmd), { method: "POST",
          headers: { "Content-Type": "application/json", "Pemra-Page-Load": ${JSON.stringify(old)} },
          body: JSON.stringify(args) });
        return [r.status, await r.text()];
      };
      await invoke("plugin:sql|load", { db });
      await run("DELETE FROM t");
      await invoke("sql_transaction_begin", { db, txId: 1 });
      await invoke("sql_transaction_execute", { txId: 1, query: "INSERT INTO t VALUES ('new')", values: [] });
      const refused = [
        await asOld("sql_transaction_execute", { txId: 1, query: "INSERT INTO t VALUES ('old')", values: [] }),
        await asOld("sql_transaction_commit", { txId: 1 }),
        await asOld("plugin:sql|execute", { db, query: "INSERT INTO t VALUES ('old')", values: [] }),
      ];
      // The script-message channel of the small commands refuses the same.
      refused.push(await window.webkit.messageHandlers.pemraIpc.postMessage(
        ${JSON.stringify(old)} + "\\nplugin:sql|execute\\n" +
        JSON.stringify({ db, query: "INSERT INTO t VALUES ('old')", values: [] })));
      const collected = (await fetch("pemra-ipc://localhost/", { method: "POST",
        headers: { "Pemra-Reply": ${JSON.stringify(held.slice(1))} } })).status;
      const inside = await invoke("sql_transaction_select", { txId: 1, query: "SELECT x FROM t", values: [] });
      await invoke("sql_transaction_commit", { txId: 1 });
      const rows = await invoke("plugin:sql|select", { db, query: "SELECT x FROM t", values: [] });
      return { newer: Number(pageLoad) > Number(${JSON.stringify(old)}), refused, collected, inside, rows };`);
    expect(after).toEqual({
      newer: true,
      refused: [...Array.from({ length: 3 }, () => [500, "page was reloaded"]), "Epage was reloaded"],
      collected: 404,
      inside: [{ x: "new" }],
      rows: [{ x: "new" }],
    });
  });
});
