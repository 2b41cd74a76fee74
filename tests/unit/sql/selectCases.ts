// One table of select results, run through every carrier (the harness and the real web view):
// what the page's row objects must be, byte columns as Uint8Array. `comparable` turns rows into
// something both sides can compare in column order (and send over WebDriver).

export interface SelectCase {
  name: string;
  query: string;
  rows: Record<string, unknown>[];
  /** Runs on the database of `badNameDb` instead of the test's own. */
  onBadNameDb?: boolean;
}

/** A database file with a column whose name is not UTF-8 (made with the sqlite3 command). */
export const badNameDb = {
  file: "badname.db",
  // CREATE TABLE t("a<0xff>b"), written into the schema by hand: SQL text cannot carry the byte.
  setup:
    "CREATE TABLE t(x); INSERT INTO t VALUES (7); PRAGMA writable_schema = ON; " +
    `UPDATE sqlite_schema SET sql = CAST(X'${Buffer.from('CREATE TABLE t("a').toString("hex")}ff` +
    `${Buffer.from('b")').toString("hex")}' AS TEXT) WHERE name = 't';`,
};

const MiB = 1024 * 1024;
const wide = Array.from({ length: 500 }, (_, i) => i);

export const selectCases: SelectCase[] = [
  {
    name: "every storage class",
    query: "SELECT 1 AS i, -2147483649 AS big, 1.5 AS r, 'héllo ✓' AS t, x'00ff10' AS b, NULL AS n",
    rows: [{ i: 1, big: -2147483649, r: 1.5, t: "héllo ✓", b: Uint8Array.of(0, 255, 16), n: null }],
  },
  {
    name: "texts beyond the Basic Multilingual Plane, NUL in a text, names outside ASCII",
    query:
      "SELECT 'a😀b' AS \"näme😀\", CAST(x'610062' AS TEXT) AS nul, 'ü' AS after, x'c3bc80ff' AS b, " +
      "'' AS empty, 0.1 AS tenth, 5e-324 AS tiny",
    rows: [
      {
        "näme😀": "a😀b",
        nul: "a\u0000b",
        after: "ü",
        b: Uint8Array.of(0xc3, 0xbc, 0x80, 0xff),
        empty: "",
        tenth: 0.1,
        tiny: 5e-324,
      },
    ],
  },
  {
    // More small byte columns than one of the page's shared blocks for them holds.
    name: "100 byte columns of 1,000 bytes, each its own",
    query:
      "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i < 99) " +
      "SELECT CAST(printf('%.*c', 1000, char(65 + i % 26)) AS BLOB) AS b FROM c",
    rows: Array.from({ length: 100 }, (_, i) => ({ b: new Uint8Array(1000).fill(65 + (i % 26)) })),
  },
  { name: "an empty result", query: "SELECT 1 AS a WHERE 0", rows: [] },
  {
    name: "NULLs in every row",
    query: "SELECT NULL AS a, NULL AS b UNION ALL SELECT NULL, NULL",
    rows: [
      { a: null, b: null },
      { a: null, b: null },
    ],
  },
  {
    name: "a 1 MiB byte column",
    query: `SELECT CAST(printf('%.*c', ${MiB}, 'x') AS BLOB) AS big`,
    rows: [{ big: new Uint8Array(MiB).fill(0x78) }],
  },
  { name: "a zero-length byte column", query: "SELECT x'' AS e", rows: [{ e: new Uint8Array(0) }] },
  {
    name: "byte columns of several rows, one of them empty",
    query: "SELECT x'01' AS b, 1 AS n UNION ALL SELECT x'', 2 UNION ALL SELECT x'0203', 3",
    rows: [
      { b: Uint8Array.of(1), n: 1 },
      { b: new Uint8Array(0), n: 2 },
      { b: Uint8Array.of(2, 3), n: 3 },
    ],
  },
  {
    // Each block's small byte columns are views into a copy of that block's values alone.
    name: "byte columns in two blocks, among other values",
    query: "SELECT x'01' AS b, 'x' AS t, 7 AS n; SELECT 'y' AS t, x'0203' AS c, x'04' AS d",
    rows: [
      { b: Uint8Array.of(1), t: "x", n: 7 },
      { t: "y", c: Uint8Array.of(2, 3), d: Uint8Array.of(4) },
    ],
  },
  {
    name: "64-bit integers (beyond 2^53 rounded as JSON.parse rounds them)",
    query: "SELECT 9223372036854775807 AS max, -9223372036854775808 AS min, 9007199254740993 AS odd",
    rows: [{ max: JSON.parse("9223372036854775807"), min: -(2 ** 63), odd: JSON.parse("9007199254740993") }],
  },
  {
    // A stray byte or a cut sequence after a long ASCII run too, where the check skips ahead.
    name: "non-finite reals and invalid UTF-8 text as null",
    query:
      "SELECT 9e999 AS inf, -9e999 AS ninf, CAST(x'ff' AS TEXT) AS bad, CAST(x'c3a9' AS TEXT) AS ok, " +
      "CAST(x'6162636465666768696aff' AS TEXT) AS late, CAST(x'6162636465666768c3' AS TEXT) AS cut, " +
      "'abcdefghijklmnopé' AS long",
    rows: [{ inf: null, ninf: null, bad: null, ok: "é", late: null, cut: null, long: "abcdefghijklmnopé" }],
  },
  {
    name: "a repeated name keeps its first position and its last value; number-like names",
    query: 'SELECT 1 AS a, 2 AS b, 3 AS a, 4 AS "10", 5 AS "2", 6 AS __proto__',
    rows: [JSON.parse('{"a":3,"b":2,"10":4,"2":5,"__proto__":6}') as Record<string, unknown>],
  },
  {
    name: "rows of several statements in one text",
    query: "SELECT 1 AS a; SELECT 'x' AS b UNION ALL SELECT 'y'",
    rows: [{ a: 1 }, { b: "x" }, { b: "y" }],
  },
  {
    // Short ASCII texts travel apart from the other values: their order must survive texts that
    // do not (longer ones, others), empty ones and a second statement's block.
    name: "short ASCII texts among longer and non-ASCII ones, in two blocks",
    query:
      "SELECT 'ab' AS s, '' AS e, printf('%.*c', 1500, 'y') AS long, 'é' AS u, 'cd' AS t " +
      "UNION ALL SELECT 'x', '', 'z', 'ü', ''; SELECT 'last' AS s",
    rows: [
      { s: "ab", e: "", long: "y".repeat(1500), u: "é", t: "cd" },
      { s: "x", e: "", long: "z", u: "ü", t: "" },
      { s: "last" },
    ],
  },
  {
    name: "500 columns",
    query: `SELECT ${wide.map((i) => `${i} AS c${i}`).join(", ")}`,
    rows: [Object.fromEntries(wide.map((i) => [`c${i}`, i]))],
  },
  {
    name: "invalid UTF-8 in a column name",
    query: "SELECT * FROM t",
    rows: [{ "a\uFFFDb": 7 }],
    onBadNameDb: true,
  },
];

/** Column-ordered pairs, bytes as hex, so that order and byte values are both compared. */
export function comparable(rows: Record<string, unknown>[]): [string, unknown][][] {
  return rows.map((row) =>
    Object.keys(row).map((k) => {
      const v = row[k];
      return [k, v instanceof Uint8Array ? { hex: Buffer.from(v).toString("hex") } : v];
    }),
  );
}
