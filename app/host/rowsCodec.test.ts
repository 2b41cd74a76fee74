// The rows decoder on replies the real host wrote (through the harness): every value as the page
// gets it is checked by tests/unit/sql; here, that a reply cut short or with a foreign tag is
// refused instead of read past its end or into the wrong values, and that rows made by a shape
// are the rows made without one.
import { beforeAll, describe, expect, it } from "vitest";

import { harnessForFile } from "../../tests/harness";
import { addRowShape, decodeRows } from "./rowsCodec";

const host = harnessForFile();
const DB = "sqlite:codec.db";

async function rowsReply(query: string): Promise<Uint8Array> {
  const json = JSON.stringify({ db: DB, query, values: [] });
  const reply = await host.current.sendRaw({ cmd: "plugin:sql|select", json, headers: {} });
  if (reply.kind !== "rows") throw new Error(`expected rows, got ${reply.kind}`);
  return reply.data;
}

describe("decodeRows", () => {
  let reply: Uint8Array;
  beforeAll(async () => {
    await host.current.invoke("plugin:sql|load", { db: DB });
    reply = await rowsReply(
      "SELECT 1 AS i, 9007199254740993 AS big, 0.5 AS r, 'té' AS t, x'0102' AS b, NULL AS n " +
        "UNION ALL SELECT 2, 3, 4.5, 'x', x'', NULL",
    );
  });

  it("reads the whole reply", () => {
    expect(decodeRows(reply)).toHaveLength(2);
  });

  it("refuses the reply cut short anywhere", () => {
    for (let end = 1; end < reply.byteLength; end++) {
      expect(() => decodeRows(reply.subarray(0, end)), `cut at ${end}`).toThrow(/^malformed rows reply/);
    }
  });

  it("refuses an unknown value tag", () => {
    const bad = reply.slice();
    // The first row's first value follows the column count, six names, the row count and the
    // values' length.
    const names = ["i", "big", "r", "t", "b", "n"].reduce((n, name) => n + 4 + name.length, 0);
    const firstTag = 4 + names + 8;
    expect(bad[firstTag]).toBe(1);
    bad[firstTag] = 9;
    expect(() => decodeRows(bad)).toThrow("malformed rows reply from the host: value tag 9");
  });
});

describe("a row shape", () => {
  // As a page sees rows: keys in order, bytes as numbers, and the prototype.
  const seen = (rows: Record<string, unknown>[]) =>
    rows.map((row) => ({
      json: JSON.stringify(row, (_k, v: unknown) => (v instanceof Uint8Array ? [...v] : v)),
      plain: Object.getPrototypeOf(row) === Object.prototype,
    }));

  it("makes the rows its columns begin, as they are made without it", async () => {
    await host.current.invoke("plugin:sql|load", { db: DB });
    const cases = [
      { query: "SELECT 1 AS i, 'x' AS t, x'01' AS b UNION ALL SELECT 2, 'y', x''", shaped: 2 },
      { query: "SELECT 1 AS i, 'x' AS t, x'01' AS b, 5 AS extra", shaped: 1 },
      // A later column of a shape's name: its first place, its last value.
      { query: "SELECT 1 AS i, 'x' AS t, x'01' AS b, 7 AS i", shaped: 1 },
      { query: "SELECT 1 AS i, 'x' AS t, x'01' AS b, 8 AS __proto__", shaped: 0 },
      { query: "SELECT 'x' AS t, 1 AS i, x'01' AS b", shaped: 0 },
      { query: "SELECT 1 AS i, 'x' AS t", shaped: 0 },
    ];
    const replies = await Promise.all(cases.map((c) => rowsReply(c.query)));
    const without = replies.map((r) => seen(decodeRows(r)));
    let made = 0;
    addRowShape({
      columns: ["i", "t", "b"],
      make: (v) => {
        made++;
        return { i: v[0], t: v[1], b: v[2] };
      },
    });
    cases.forEach((c, k) => {
      const before = made;
      expect(seen(decodeRows(replies[k]!)), c.query).toEqual(without[k]);
      expect(made - before, c.query).toBe(c.shaped);
    });
  });
});
