// The file scope as a hostile page would try it through the real host: symbolic links in the app's
// folder that lead out of it, and SQL statements that open files of their own.
import {
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  symlinkSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { harnessForFile, startHarness } from "../../harness";

const harness = harnessForFile();
const host = () => harness.current;
let outside = "";

// Every entry below `dir`, to prove that nothing appeared there.
function listing(dir: string): string[] {
  return (readdirSync(dir, { recursive: true }) as string[]).sort();
}

const expectAlive = async () => expect(await host().invoke("plugin:app|version")).toMatch(/^\d+\.\d+\.\d+/);

type Command = [name: string, run: (target: string) => Promise<unknown>];
const writeRaw = (target: string, options: object) =>
  host()
    .send({
      cmd: "plugin:fs|write_file",
      body: new TextEncoder().encode("hostile"),
      headers: { path: encodeURIComponent(target), options: JSON.stringify(options) },
    })
    .then((r) => (r.kind === "error" ? Promise.reject(new Error(r.message)) : r));
const commands: Command[] = [
  ["write_file", (p) => writeRaw(p, {})],
  ["write_file append", (p) => writeRaw(p, { append: true })],
  ["write_file createNew", (p) => writeRaw(p, { createNew: true })],
  ["write_text_file", (p) => host().invoke("plugin:fs|write_text_file", { path: p, data: "hostile" })],
  [
    "open write create",
    (p) => host().invoke("plugin:fs|open", { path: p, options: { write: true, create: true } }),
  ],
  [
    "open append create",
    (p) => host().invoke("plugin:fs|open", { path: p, options: { append: true, create: true } }),
  ],
  ["mkdir", (p) => host().invoke("plugin:fs|mkdir", { path: p })],
  [
    "mkdir recursive below",
    (p) => host().invoke("plugin:fs|mkdir", { path: `${p}/sub`, options: { recursive: true } }),
  ],
];

beforeAll(async () => {
  outside = mkdtempSync(path.join(tmpdir(), "pemra-outside-"));
  mkdirSync(path.join(outside, "existing"));
  mkdirSync(host().appDataDir, { recursive: true, mode: 0o700 });
});
afterAll(() => rmSync(outside, { recursive: true, force: true }));

describe("fs commands and links that lead out of the app's folder", () => {
  it.each(commands)(
    "%s through a dangling link, a relative one and a chain: refused, nothing outside",
    async (name, run) => {
      const app = host().appDataDir;
      const slug = name.replace(/\W+/g, "-");
      const links: [string, string][] = [
        [`${slug}-abs`, path.join(outside, `${slug}-abs-target`)],
        [`${slug}-rel`, path.relative(app, path.join(outside, "existing", `${slug}-rel-target`))],
        [`${slug}-hop2`, path.join(outside, `${slug}-chain-target`)],
        [`${slug}-chain`, path.join(app, `${slug}-hop2`)],
      ];
      for (const [link, target] of links) symlinkSync(target, path.join(app, link));
      const before = listing(outside);
      for (const link of [`${slug}-abs`, `${slug}-rel`, `${slug}-chain`]) {
        await expect(run(path.join(app, link)), `${name} ${link}`).rejects.toThrow(
          /path not allowed by the file system scope|File exists|No such file or directory/,
        );
        await expectAlive();
      }
      expect(listing(outside)).toEqual(before);
    },
  );

  it.each(commands)("%s on an ordinary path inside the folder works", async (name, run) => {
    const target = path.join(host().appDataDir, `plain-${name.replace(/\W+/g, "-")}`);
    await run(target);
    const made = name === "mkdir recursive below" ? `${target}/sub` : target;
    expect(readdirSync(path.dirname(made))).toContain(path.basename(made));
  });

  it("follows a link whose target is inside the folder, and writes the target, not the link", async () => {
    const app = host().appDataDir;
    symlinkSync("inside-target.txt", path.join(app, "inside-link.txt"));
    await writeRaw(path.join(app, "inside-link.txt"), {});
    await writeRaw(path.join(app, "inside-link.txt"), { append: true });
    expect(readFileSync(path.join(app, "inside-target.txt"), "utf8")).toBe("hostilehostile");
    expect(readdirSync(app)).toContain("inside-link.txt");
    // A loop of links ends in an error, not in a hang.
    symlinkSync("loop-b", path.join(app, "loop-a"));
    symlinkSync("loop-a", path.join(app, "loop-b"));
    await expect(writeRaw(path.join(app, "loop-a"), {})).rejects.toThrow(/Too many levels of symbolic links/);
    await expectAlive();
  });

  it("refuses a database file that is a link, so that neither it nor its journal lands outside", async () => {
    const before = listing(outside);
    symlinkSync(path.join(outside, "db-target.db"), path.join(host().appDataDir, "linked.db"));
    await expect(host().invoke("plugin:sql|load", { db: "sqlite:linked.db" })).rejects.toThrow(
      /sqlite error/,
    );
    await expectAlive();
    expect(listing(outside)).toEqual(before);
  });
});

it("loads a database when the data home is reached through a linked folder", async () => {
  const real = path.join(outside, "real-data-home");
  mkdirSync(real);
  symlinkSync(real, path.join(outside, "linked-data-home"));
  const linked = await startHarness({ env: { XDG_DATA_HOME: path.join(outside, "linked-data-home") } });
  try {
    await linked.invoke("plugin:sql|load", { db: "sqlite:linked-home.db" });
    expect(
      await linked.invoke("plugin:sql|select", {
        db: "sqlite:linked-home.db",
        query: "SELECT 1 AS one",
        values: [],
      }),
    ).toEqual([{ one: 1 }]);
    expect(readdirSync(path.join(real, "app.pemra.desktop"))).toContain("linked-home.db");
  } finally {
    await linked.close();
  }
});

describe("SQL statements that would open files of their own", () => {
  const DB = "sqlite:scope.db";
  const execute = (query: string) => host().invoke("plugin:sql|execute", { db: DB, query, values: [] });
  const inTransaction = async (query: string) => {
    await host().invoke("sql_transaction_begin", { db: DB, txId: 1 });
    try {
      return await host().invoke("sql_transaction_execute", { txId: 1, query, values: [] });
    } finally {
      await host().invoke("sql_transaction_rollback", { txId: 1 });
    }
  };

  beforeAll(async () => {
    await host().invoke("plugin:sql|load", { db: DB });
    await execute("CREATE TABLE IF NOT EXISTS t(x)");
    await execute("INSERT INTO t VALUES (1)");
  });

  // [name, statement, error on the plugin, error in a transaction]
  const cases: [name: string, query: (dir: string) => string, error: RegExp, inTx: RegExp][] = [
    [
      "ATTACH of a file",
      (dir) => `ATTACH DATABASE '${dir}/attached.db' AS other`,
      /^statement not allowed: ATTACH$/,
      /^statement not allowed: ATTACH$/,
    ],
    [
      "ATTACH of a temporary database",
      () => `ATTACH DATABASE '' AS other`,
      /^statement not allowed: ATTACH$/,
      /^statement not allowed: ATTACH$/,
    ],
    // SQLite itself never vacuums inside a transaction.
    [
      "VACUUM INTO",
      (dir) => `VACUUM INTO '${dir}/copy.db'`,
      /^statement not allowed: VACUUM INTO$/,
      /cannot VACUUM from within a transaction/,
    ],
    ["load_extension", (dir) => `SELECT load_extension('${dir}/ext.so')`, /not authorized/, /not authorized/],
  ];
  it.each(cases)(
    "refuses %s on the plugin and in a transaction, creating nothing",
    async (_name, query, error, inTx) => {
      writeFileSync(path.join(outside, "ext.so"), "not a library");
      const before = listing(outside);
      await expect(execute(query(outside))).rejects.toThrow(error);
      await expect(inTransaction(query(outside))).rejects.toThrow(inTx);
      await expectAlive();
      expect(listing(outside)).toEqual(before);
    },
  );

  it("still runs an ordinary VACUUM, and the data is kept", async () => {
    await execute("VACUUM");
    expect(
      await host().invoke("plugin:sql|select", { db: DB, query: "SELECT x FROM t", values: [] }),
    ).toEqual([{ x: 1 }]);
  });
});
