import { readdirSync, readFileSync } from "node:fs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { makeProfile, startDriverSession, type DriverSession } from "./app";
import { processesOf } from "./appProcesses";

// Large bodies and byte replies take memory files where the host's module runs in the page's
// process, and the scheme's stream where it does not; both must carry the same bytes and leave
// no file or mapping behind.

const THRESHOLD = 256 * 1024;
const sizes = [0, 1, THRESHOLD - 1, THRESHOLD, THRESHOLD + 1, 5 * 1024 * 1024];

const openFiles = (pid: number) => readdirSync(`/proc/${pid}/fd`).length;
const mappingsOf = (pid: number, name: string) =>
  readFileSync(`/proc/${pid}/maps`, "utf8")
    .split("\n")
    .filter((l) => l.includes(`memfd:${name}`)).length;
// The files of transfers, which are read and written, never mapped: the reply ring is mapped once.
const memoryFileMappings = (pid: number) => mappingsOf(pid, "pemra") - mappingsOf(pid, "pemra-reply-ring");

// Runs in the page: each size both ways through echo_body, compared byte for byte, and a select
// whose rows carry a random blob of each size, compared with SQLite's own hex of it (up to a
// little over the threshold).
const bothWays = `
  const sizes = ${JSON.stringify(sizes)};
  const out = [];
  await invoke("plugin:sql|load", { db: "sqlite:bytes.db" });
  for (const n of sizes) {
    const sent = new Uint8Array(n).map((_, i) => (i * 31 + (i >> 11)) & 255);
    const back = await invoke("plugin:echo|echo_body", sent);
    const [row] = await invoke("plugin:sql|select", {
      db: "sqlite:bytes.db",
      query: "SELECT b, CASE WHEN length(b) <= 300000 THEN hex(b) END AS h, 7 AS k " +
        "FROM (SELECT CASE WHEN ? = 0 THEN zeroblob(0) ELSE randomblob(?) END AS b)",
      values: [n, n] });
    const hex = row.h === null ? null
      : Array.from(row.b, (v) => v.toString(16).padStart(2, "0")).join("").toUpperCase();
    out.push({
      n,
      same: back.length === n && back.every((v, i) => v === sent[i]),
      row: row.k === 7 && row.b.length === n && hex === row.h,
    });
  }
  return out;`;

describe.each<{ module: string; env: Record<string, string>; shared: boolean }>([
  { module: "with the host's module", env: {}, shared: true },
  { module: "without it", env: { PEMRA_NO_SHARED_BYTES: "1" }, shared: false },
])("bytes between page and host, $module", ({ env, shared }) => {
  const profile = makeProfile();
  let session: DriverSession;

  beforeAll(async () => {
    session = await startDriverSession({ ...profile.env, ...env });
    await session.pageReady();
  });
  afterAll(async () => {
    await session?.close();
    profile.remove();
  });

  it("carries every size both ways unchanged, through memory files only where the module runs", async () => {
    const got = await session.inPage<{ used: Record<string, number>; sizes: unknown[] }>(`
      const used = { put: 0, take: 0 };
      const shared = window.__pemraShared;
      if (shared) {
        const { put, take } = shared;
        shared.put = (...a) => (used.put++, put(...a));
        shared.take = (...a) => (used.take++, take(...a));
      }
      ${bothWays.replace("return out;", "return { used, sizes: out };")}`);
    expect(got.sizes).toEqual(sizes.map((n) => ({ n, same: true, row: true })));
    // Bodies and byte replies from the threshold up (three sizes), and row replies of four: the
    // rows of a blob just under it are over it.
    expect(got.used).toEqual(shared ? { put: 3, take: 7 } : { put: 0, take: 0 });
  });

  it("answers a select's small rows inside its message and collects larger ones", async () => {
    // Rows up to 64 KiB ride in the message's reply; larger ones are held and fetched once.
    const fetches = await session.inPage<number[]>(`
      const counted = [];
      const { fetch } = window;
      let calls = 0;
      window.fetch = (...a) => (calls++, fetch(...a));
      try {
        for (const n of [1, 60 * 1024, 70 * 1024]) {
          calls = 0;
          const [row] = await invoke("plugin:sql|select", {
            db: "sqlite:bytes.db", query: "SELECT zeroblob(?) AS b", values: [n] });
          if (row.b.length !== n) throw new Error("rows of " + n + " came back as " + row.b.length);
          counted.push(calls);
        }
      } finally {
        window.fetch = fetch;
      }
      return counted;`);
    expect(fetches).toEqual([0, 0, 1]);
  });

  it("carries rows through the reply ring in turn, and as text while the ring is full", async () => {
    // Rows of 48 KB with SQLite's own hex of them: forty at once fill the ring's 256 KiB, and the
    // rest go as text; a hundred one after the other wrap around it many times, each written only
    // once the page has taken what was there. After a reload the new document has a ring of its own.
    const run = () =>
      session.inPage<{ rows: number; right: number }>(`
        const shared = window.__pemraShared;
        for (let i = 0; shared && shared.ring() === "" && i < 1000; i++) await new Promise((r) => setTimeout(r, 10));
        const used = { rows: 0 };
        if (shared) {
          const { rows } = shared;
          shared.rows = (...a) => (used.rows++, rows(...a));
        }
        const select = () => invoke("plugin:sql|select", {
          db: "sqlite:bytes.db", query: "SELECT b, hex(b) AS h FROM (SELECT randomblob(16000) AS b)", values: [] });
        const right = (row) => row.b.length === 16000 &&
          Array.from(row.b, (v) => v.toString(16).padStart(2, "0")).join("").toUpperCase() === row.h;
        await invoke("plugin:sql|load", { db: "sqlite:bytes.db" });
        let ok = 0;
        for (const [row] of await Promise.all(Array.from({ length: 40 }, select))) if (right(row)) ok++;
        const together = used.rows;
        for (let i = 0; i < 100; i++) if (right((await select())[0])) ok++;
        return { rows: used.rows - together, right: ok };`);
    expect(await run()).toEqual({ right: 140, rows: shared ? 100 : 0 });
    await session.driver.navigate().refresh();
    await session.pageReady();
    expect(await run()).toEqual({ right: 140, rows: shared ? 100 : 0 });
    const { host, web } = processesOf(profile.root);
    // One mapping each, whatever the number of documents that had one.
    expect(mappingsOf(host, "pemra-reply-ring")).toBe(shared ? 1 : 0);
    expect(web.map((pid) => mappingsOf(pid, "pemra-reply-ring")).reduce((a, b) => a + b, 0)).toBe(
      shared ? 1 : 0,
    );
  });

  it("answers each reply with its own bytes when a larger one came before", async () => {
    // Replies follow each other shrinking and growing, each filled differently: a file written
    // again for a later reply must give the page that reply's bytes and length, nothing older.
    const got = await session.inPage<boolean[]>(`
      const out = [];
      const sizes = ${JSON.stringify([5 << 20, THRESHOLD + 1, THRESHOLD, 3 << 20, THRESHOLD + 7])};
      for (const [k, n] of sizes.entries()) {
        const sent = new Uint8Array(n).map((_, i) => (i * 7 + k * 13 + (i >> 9)) & 255);
        const back = await invoke("plugin:echo|echo_body", sent);
        out.push(back.length === n && back.every((v, i) => v === sent[i]));
      }
      return out;`);
    expect(got).toEqual([true, true, true, true, true]);
  });

  it("still refuses what it refused, and a body token counts once and only for its page", async () => {
    const got = await session.inPage<Record<string, unknown>>(`
      const big = new Uint8Array(${THRESHOLD + 1});
      const refused = await invoke("plugin:nope|x", big).catch((e) => e.message);
      const load = await (await fetch("pemra-ipc://localhost/", { method: "POST" })).text();
      const forged = await fetch("pemra-ipc://localhost/" + encodeURIComponent("plugin:echo|echo_body"), {
        method: "POST",
        headers: { "Content-Type": "application/octet-stream", "Pemra-Page-Load": load,
                   "Pemra-Shared-Body": "0".repeat(32) } });
      const shared = window.__pemraShared;
      let replayed = null;
      if (shared) {
        const token = await new Promise((r) => shared.put(big, r));
        const send = () => fetch("pemra-ipc://localhost/" + encodeURIComponent("plugin:echo|echo_body"), {
          method: "POST",
          headers: { "Content-Type": "application/octet-stream", "Pemra-Page-Load": load,
                     "Pemra-Shared-Body": token } });
        replayed = [(await send()).status, (await send()).status];
      }
      return { refused, forged: [forged.status, await forged.text()], replayed,
               takeUnknown: shared ? shared.take("0".repeat(32)) : null };`);
    expect(got).toEqual({
      refused: "plugin:nope|x is not allowed: the command is not in the access-control table",
      forged: [500, "command plugin:echo|echo_body: no shared body held under that token"],
      replayed: shared ? [200, 500] : null,
      takeUnknown: null,
    });
  });

  it("leaves the open files flat over a thousand transfers, mapping no memory file", async () => {
    const round = (n: number) =>
      session.inPage(`
        const sent = new Uint8Array(${THRESHOLD + 4096}).fill(9);
        for (let i = 0; i < ${n}; i++) {
          const back = await invoke("plugin:echo|echo_body", sent);
          if (back.length !== sent.length || back[sent.length - 1] !== 9) throw new Error("bad echo");
        }`);
    await round(100);
    const { host, web } = processesOf(profile.root);
    const before = { host: openFiles(host), web: web.map(openFiles) };
    await round(1000);
    const after = { host: openFiles(host), web: web.map(openFiles) };
    // A file left per transfer would be a thousand; the few the engine and GLib open for threads
    // they start under load are not.
    expect(after.host - before.host).toBeLessThanOrEqual(16);
    after.web.forEach((n, i) => expect(n - before.web[i]!).toBeLessThanOrEqual(16));
    // Both sides read and write the files, and map none.
    expect([host, ...web].map(memoryFileMappings)).toEqual([host, ...web].map(() => 0));
  });
});
