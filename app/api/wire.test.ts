import { spawnSync } from "node:child_process";
import { existsSync } from "node:fs";
import { describe, expect, it } from "vitest";
import {
  cborEncode,
  decodeWire,
  encodeWire,
  fromWire,
  toWire,
  uuidToBytes,
  WireDecodeError,
  type WireValue,
} from "./wire";

const hex = (b: Uint8Array) => Buffer.from(b).toString("hex").toUpperCase();
const bytes = (h: string) => new Uint8Array(Buffer.from(h.replace(/\s+/g, ""), "hex"));
const UUID = "0190d4c3-a2b1-7e3f-8c6d-5e4f3a2b1c0d";
const UUID_HEX = "0190D4C3A2B17E3F8C6D5E4F3A2B1C0D";

describe("encodeWire golden bytes", () => {
  const cases: [string, WireValue, string][] = [
    ["empty record", {}, "B90000"],
    ["one member", { a: 1 }, "B90001616101"],
    ["undefined member kept", { a: undefined }, "B900016161F7"],
    ["uuid under id", { id: UUID }, "B900016269645" + "0" + UUID_HEX],
    ["upper-case uuid under id", { id: UUID.toUpperCase() }, "B9000162696450" + UUID_HEX],
    ["ping frame", { id: 1, r: { ping: {} } }, "B90002626964016172B900016470696E67B90000"],
    ["2^32 - 1", 4294967295, "1AFFFFFFFF"],
    ["2^32 as 64-bit", 4294967296, "1B0000000100000000"],
    ["-2^31", -2147483648, "3A7FFFFFFF"],
    ["-2^31 - 1 as 64-bit", -2147483649, "3B0000000080000000"],
    ["0.5 as double", 0.5, "FB3FE0000000000000"],
    ["3.0 as integer", 3.0, "03"],
    ["negative zero", -0, "00"],
    ["epoch ms", { created_at: 1700000000000 }, "B900016A637265617465645F61741B0000018BCFE56800"],
    ["undefined", undefined, "F7"],
    ["null, bools", [null, true, false], "83F6F5F4"],
    ["infinity as double", Infinity, "FB7FF0000000000000"],
    ["bytes untagged", new Uint8Array([1, 2]), "420102"],
    ["2^64 as bignum", 2 ** 64, "C249010000000000000000"],
    [
      "uuid under email stays text",
      { email: UUID },
      "B9000165656D61696C7824" + hex(new TextEncoder().encode(UUID)),
    ],
    ["top-level uuid stays text", UUID, "7824" + hex(new TextEncoder().encode(UUID))],
  ];
  it.each(cases)("%s", (_name, value, expected) => {
    expect(hex(encodeWire(value))).toBe(expected);
  });

  it("cborEncode alone writes large integers without the 64-bit form", () => {
    expect(hex(cborEncode(-2147483649))).toBe("3A80000000");
    expect(hex(cborEncode(4294967296))).toBe("FB41F0000000000000");
  });

  it("refuses values outside the wire kinds", () => {
    for (const bad of [() => 1, new Date(0), new Map(), { nested: [Symbol("x")] }]) {
      expect(() => cborEncode(bad as unknown as WireValue)).toThrow(/cborEncode/);
    }
  });

  it("hands out independent buffers", () => {
    const a = encodeWire({ a: 1 });
    encodeWire({ b: 2 });
    expect(hex(a)).toBe("B90001616101");
  });
});

describe("id normalisation", () => {
  const other = "0190d4c3-a2b1-7e3f-8c6d-5e4f3a2b1c0e";
  it.each<[string, WireValue, WireValue]>([
    [
      "non-uuid under note_id stays text",
      { note_id: "0190d4c3a2b1-7e3f-8c6d-5e4f3a2b1c0d" },
      { note_id: "0190d4c3a2b1-7e3f-8c6d-5e4f3a2b1c0d" },
    ],
    ["path-like text under note_id stays text", { note_id: "../x" }, { note_id: "../x" }],
    [
      "note_ids list becomes bytes, others passed through",
      { note_ids: [UUID, "nope", 5] },
      { note_ids: [uuidToBytes(UUID), "nope", 5] },
    ],
    ["same list elsewhere stays texts", { tags: [UUID] }, { tags: [UUID] }],
    [
      "records inside a plain list are normalised",
      { updates: [{ note_id: UUID }] },
      { updates: [{ note_id: uuidToBytes(UUID) }] },
    ],
    [
      "records inside an id list are not",
      { note_ids: [{ note_id: UUID }] },
      { note_ids: [{ note_id: UUID }] },
    ],
    [
      "nested record",
      { r: { "sync.pull": { since: 2 ** 40 } } },
      { r: { "sync.pull": { since: BigInt(2 ** 40) } } },
    ],
  ])("%s", (_name, input, expected) => {
    expect(toWire(input)).toEqual(expected);
  });

  it.each([
    "00000000-0000-0000-0000-000000000000",
    "ffffffff-ffff-ffff-ffff-ffffffffffff",
    "01234567-89ab-cdef-0123-456789abcdef",
    "FEDCBA98-7654-3210-FEDC-BA9876543210",
    "aBcDeF01-2345-6789-AbCd-Ef0123456789",
  ])("uuidToBytes(%s) is the text's hex digits as bytes", (text) => {
    expect(hex(uuidToBytes(text))).toBe(text.replace(/-/g, "").toUpperCase());
  });

  it("round-trips, lower-casing ids", () => {
    const value = {
      id: UUID.toUpperCase(),
      project_ids: [other],
      n: 2 ** 40,
      blob: new Uint8Array([9]),
      u: undefined,
    };
    expect(decodeWire(encodeWire(value))).toEqual({
      id: UUID,
      project_ids: [other],
      n: 2 ** 40,
      blob: new Uint8Array([9]),
      u: undefined,
    });
  });

  it.each<[string, WireValue, WireValue]>([
    [
      "16 bytes under project_id become a uuid",
      { project_id: new Uint8Array(16).fill(0xab) },
      { project_id: "abababab-abab-abab-abab-abababababab" },
    ],
    ["15 bytes stay bytes", { project_id: new Uint8Array(15) }, { project_id: new Uint8Array(15) }],
    ["17 bytes stay bytes", { project_id: new Uint8Array(17) }, { project_id: new Uint8Array(17) }],
    [
      "16 bytes under encrypted_blob stay bytes",
      { encrypted_blob: new Uint8Array(16) },
      { encrypted_blob: new Uint8Array(16) },
    ],
    [
      "id list elements",
      { owed_rekeys: [new Uint8Array(16), new Uint8Array(3)] },
      { owed_rekeys: ["00000000-0000-0000-0000-000000000000", new Uint8Array(3)] },
    ],
    [
      "ids in records inside lists, not in records inside id lists",
      { entries: [{ note_id: new Uint8Array(16) }], note_ids: [{ note_id: new Uint8Array(16) }] },
      {
        entries: [{ note_id: "00000000-0000-0000-0000-000000000000" }],
        note_ids: [{ note_id: new Uint8Array(16) }],
      },
    ],
  ])("fromWire and decodeWire: %s", (_name, input, expected) => {
    expect(fromWire(input)).toEqual(expected);
    expect(decodeWire(cborEncode(input))).toEqual(expected);
  });
});

describe("decodeWire reading rules", () => {
  it.each<[string, string, WireValue]>([
    ["2^53 + 1 gives the nearest double", "1B0020000000000001", 2 ** 53],
    ["64-bit negative", "3B0000000080000000", -2147483649],
    ["half float", "F93C00", 1],
    ["single float", "FA3FC00000", 1.5],
    ["indefinite map", "BF616101FF", { a: 1 }],
    ["indefinite array", "9F0102FF", [1, 2]],
    [
      "number, bool, null, undefined keys become text",
      "A4016161F46162F66163F76164",
      { "1": "a", false: "b", null: "c", undefined: "d" },
    ],
    ["invalid utf-8 becomes U+FFFD", "62C328", "\uFFFD("],
    ["undefined", "F7", undefined],
    ["byte string is a plain byte array", "420102", new Uint8Array([1, 2])],
  ])("accepts %s", (_name, input, expected) => {
    // A Buffer's slices are Buffers: the byte strings read from one must still be plain.
    for (const given of [bytes(input), Buffer.from(bytes(input))]) {
      const value = decodeWire(given);
      expect(value).toEqual(expected);
      if (value instanceof Uint8Array) expect(Buffer.isBuffer(value)).toBe(false);
    }
  });

  it.each([
    ["empty input", ""],
    ["trailing byte", "0100"],
    ["cut short", "62C3"],
    ["indefinite byte string", "5F4161FF"],
    ["indefinite text string", "7F6161FF"],
    ["simple value 16", "F0"],
    ["simple value 255", "F8FF"],
    ["byte string key", "A1410161"],
    ["array key", "A1810101"],
    ["map key", "A1A001"],
  ])("refuses %s", (_name, input) => {
    expect(() => decodeWire(bytes(input))).toThrow(/CBOR decode failed/);
  });
});

describe("decodeWire on hostile input", () => {
  const repeat = (h: string, n: number) => h.repeat(n);
  const nested = (n: number, inner: WireValue = 0): WireValue => {
    let value: WireValue = inner;
    for (let i = 0; i < n; i++) value = [value];
    return value;
  };
  // Each level shares a list holding two references to the level below: 2^40 elements if expanded.
  const sharedBomb = (() => {
    let h = "D81C820000";
    for (let i = 1; i <= 40; i++) {
      const ref = "D81D" + hex(cborEncode(i - 1));
      h += "D81C82" + ref + ref;
    }
    return "9829" + h;
  })();
  const longBignum = "C25A00100000" + repeat("FF", 0x100000);

  it.each<[string, string, RegExp]>([
    ["257 nested lists", repeat("81", 257) + "00", /nested deeper than 256 levels/],
    ["10^5 nested lists", repeat("81", 100_000) + "00", /nested deeper than 256 levels/],
    ["10^5 nested indefinite lists", repeat("9F", 100_000) + "00" + repeat("FF", 100_000), /nested deeper/],
    ["10^5 nested records", repeat("A16161", 100_000) + "00", /nested deeper than 256 levels/],
    ["shared references", sharedBomb, /tagged item \(tag 28\)/],
    ["a 1 MiB bignum", longBignum, /bignum longer than 16 bytes/],
    ["a 17-byte bignum", "C351" + repeat("01", 17), /bignum longer than 16 bytes/],
    ["a bignum over a text", "C26161", /bignum without a byte string/],
    ["a date (tag 1)", "C1FB41D0000000000000", /tagged item \(tag 1\)/],
    ["a date text (tag 0)", "C07818323030342D30312D31305431333A33373A30342E3030305A", /tag 0/],
    ["a set (tag 258)", "D901028101", /tag 258/],
    ["a map object (tag 259)", "D90103A10101", /tag 259/],
    ["a typed array (tag 72)", "D848420102", /tag 72/],
    ["a regular expression (tag 35)", "D8236161", /tag 35/],
    ["a self-describing tag", "D9D9F700", /tag 55799/],
    ["a tag inside a record", "A16161C100", /tag 1/],
    ["reserved header", "1C", /reserved additional information 28/],
    ["a list claiming 2^64 - 1 items", "9BFFFFFFFFFFFFFFFF00", /unexpected end of input/],
    ["a stray break", "FF", /unexpected break/],
  ])("refuses %s", (_name, input, reason) => {
    expect(() => decodeWire(bytes(input))).toThrow(WireDecodeError);
    expect(() => decodeWire(bytes(input))).toThrow(reason);
  });

  it.each<[string, string, WireValue]>([
    ["256 nested lists", repeat("81", 256) + "00", nested(256)],
    ["256 nested indefinite lists", repeat("9F", 256) + "00" + repeat("FF", 256), nested(256)],
    ["a 16-byte bignum", "C250" + repeat("FF", 16), 2n ** 128n - 1n],
    ["a 16-byte negative bignum", "C350" + repeat("00", 15) + "01", -2n],
    ["an empty list at the deepest level", repeat("81", 255) + "80", nested(255, [])],
  ])("accepts %s", (_name, input, expected) => {
    expect(decodeWire(bytes(input))).toEqual(expected);
  });
});

// An independent decoder (Debian's python3-cbor2, importable only by Debian's own python3) reads what
// we write: undefined members stay present and ids are 16-byte strings.
const debianPython = "/usr/bin/python3";
const hasCbor2 =
  existsSync(debianPython) &&
  spawnSync(debianPython, ["-c", "import cbor2"], { encoding: "utf8" }).status === 0;

describe.skipIf(!hasCbor2)("independent decoder", () => {
  it("reads a PushUpdate as the server would", () => {
    const update = {
      updates: [
        {
          note_id: UUID,
          encrypted_blob: new Uint8Array([1, 2, 3]),
          owner_user_id: "0190D4C3-0000-7000-8000-000000000001",
          project_id: undefined,
          type: undefined,
          created_at: 1734300000123,
          last_seen_clock: undefined,
        },
      ],
    };
    const script = `
import sys, json, cbor2
v = cbor2.loads(sys.stdin.buffer.read())
u = v["updates"][0]
def kind(x):
    if x is cbor2.undefined: return "undefined"
    if isinstance(x, bytes): return "bytes:" + x.hex()
    return type(x).__name__ + ":" + str(x)
print(json.dumps([[k, kind(x)] for k, x in u.items()]))
`;
    const out = spawnSync(debianPython, ["-c", script], {
      input: Buffer.from(encodeWire(update)),
      encoding: "utf8",
    });
    expect(out.stderr).toBe("");
    expect(JSON.parse(out.stdout)).toEqual([
      ["note_id", "bytes:" + UUID_HEX.toLowerCase()],
      ["encrypted_blob", "bytes:010203"],
      ["owner_user_id", "bytes:0190d4c3000070008000000000000001"],
      ["project_id", "undefined"],
      ["type", "undefined"],
      ["created_at", "int:1734300000123"],
      ["last_seen_clock", "undefined"],
    ]);
  });
});
