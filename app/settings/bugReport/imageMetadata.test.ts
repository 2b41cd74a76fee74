// The strippers over images whose metadata real tools wrote (exiftool), checked by a second reader
// (pngcheck) where there is one.
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { crc32, deflateSync } from "node:zlib";
import { afterAll, describe, expect, it } from "vitest";
import { joinBytes } from "../../crypto/bytes";
import { stripImageMetadata } from "./imageMetadata";
import { findScanEnd, stripJpegMetadata } from "./jpegStrip";
import { stripPngMetadata } from "./pngStrip";

const dir = mkdtempSync(path.join(tmpdir(), "pemra-strip-"));
afterAll(() => rmSync(dir, { recursive: true, force: true }));
let files = 0;

/** The bytes after exiftool wrote the given tags into a copy of `bytes`. */
function exiftool(bytes: Uint8Array, ext: string, tags: string[]): Uint8Array {
  const file = path.join(dir, `${files++}.${ext}`);
  writeFileSync(file, bytes);
  execFileSync("exiftool", ["-q", "-overwrite_original", ...tags, file]);
  return new Uint8Array(readFileSync(file));
}

/** The chunk types pngcheck reads, in order. */
function pngcheckChunks(bytes: Uint8Array): string[] {
  const file = path.join(dir, `${files++}.png`);
  writeFileSync(file, bytes);
  const out = spawnSync("pngcheck", ["-v", file], { encoding: "utf8" }).stdout;
  expect(out).toMatch(/No errors detected/);
  return [...out.matchAll(/chunk (\w{4}) at offset/g)].map((m) => m[1]!);
}

const ascii = (text: string) => new TextEncoder().encode(text);
const be32 = (n: number) => Uint8Array.of(n >>> 24, (n >>> 16) & 255, (n >>> 8) & 255, n & 255);

function pngChunk(type: string, data: Uint8Array): Uint8Array {
  const typed = joinBytes([ascii(type), data]);
  return joinBytes([be32(data.length), typed, be32(crc32(typed))]);
}

const signature = Uint8Array.of(137, 80, 78, 71, 13, 10, 26, 10);

/**
 * A 2 x 1 palette PNG carrying every ancillary chunk the stripper keeps, in a valid order; without
 * the three newest ones (cICP, mDCV, cLLI) when `newest` is false, for pngcheck 3.0, which
 * predates them.
 */
function pngWithKeptChunks(newest = true): Uint8Array {
  const ihdr = joinBytes([be32(2), be32(1), Uint8Array.of(8, 3, 0, 0, 0)]);
  const profile = deflateSync(new Uint8Array(16)); // no real profile: pngcheck reads only the name
  return joinBytes([
    signature,
    pngChunk("IHDR", ihdr),
    pngChunk("cHRM", joinBytes([31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000].map(be32))),
    pngChunk("gAMA", be32(45455)),
    pngChunk("iCCP", joinBytes([ascii("icc"), Uint8Array.of(0, 0), profile])),
    pngChunk("sBIT", Uint8Array.of(8, 8, 8)),
    ...(newest
      ? [
          pngChunk("cICP", Uint8Array.of(1, 13, 0, 1)),
          pngChunk("mDCV", new Uint8Array(24)),
          pngChunk("cLLI", new Uint8Array(8)),
        ]
      : []),
    pngChunk("PLTE", Uint8Array.of(255, 0, 0, 0, 0, 255)),
    pngChunk("tRNS", Uint8Array.of(255, 0)),
    pngChunk("bKGD", Uint8Array.of(0)),
    pngChunk("pHYs", joinBytes([be32(2835), be32(2835), Uint8Array.of(1)])),
    pngChunk("IDAT", deflateSync(Uint8Array.of(0, 0, 1))),
    pngChunk("IEND", new Uint8Array(0)),
  ]);
}

/** The PNG with text, international text, compressed text, a time stamp and EXIF by exiftool. */
function taggedPng(base: Uint8Array): Uint8Array {
  const tagged = exiftool(base, "png", [
    "-PNG:Comment=secret comment",
    "-XMP:Title=edit history",
    "-PNG:ModifyDate=2026:01:31 09:05:07",
    "-EXIF:Artist=camera owner",
  ]);
  const author = `-PNG:Author=${"zipped author ".repeat(20)}`; // long enough to be worth compressing
  return joinBytes([exiftool(tagged, "png", ["-z", author]), ascii("trailing bytes")]);
}

const jpegSegment = (marker: number, payload: Uint8Array) =>
  joinBytes([Uint8Array.of(0xff, marker, (payload.length + 2) >> 8, (payload.length + 2) & 255), payload]);

// A JPEG's structure (the entropy-coded bytes are not a real picture: nothing here decodes them).
const jfif = jpegSegment(0xe0, joinBytes([ascii("JFIF\0"), Uint8Array.of(1, 2, 0, 0, 1, 0, 1, 0, 0)]));
const jfxx = jpegSegment(0xe0, joinBytes([ascii("JFXX\0"), Uint8Array.of(0x13, 1, 1, 9, 9, 9)]));
const icc = jpegSegment(0xe2, joinBytes([ascii("ICC_PROFILE\0"), Uint8Array.of(1, 1, 0, 0, 0, 0)]));
const adobeSegment = jpegSegment(0xee, joinBytes([ascii("Adobe"), Uint8Array.of(0, 100, 0, 0, 0, 0, 1)]));
const dqt = jpegSegment(0xdb, joinBytes([Uint8Array.of(0), new Uint8Array(64).fill(1)]));
const sof = jpegSegment(0xc0, Uint8Array.of(8, 0, 8, 0, 8, 1, 1, 0x11, 0));
const dht = jpegSegment(
  0xc4,
  joinBytes([Uint8Array.of(0), Uint8Array.of(1), new Uint8Array(15), Uint8Array.of(0)]),
);
const dri = jpegSegment(0xdd, Uint8Array.of(0, 1));
// A scan whose data holds a stuffed zero and restart markers, none of which ends it.
const scan = joinBytes([
  jpegSegment(0xda, Uint8Array.of(1, 1, 0, 0, 63, 0)),
  Uint8Array.of(0x12, 0xff, 0x00, 0x34, 0xff, 0xd0, 0x56, 0xff, 0xd7, 0x78),
]);
const soi = Uint8Array.of(0xff, 0xd8);
const eoi = Uint8Array.of(0xff, 0xd9);

describe("stripPngMetadata", () => {
  it("keeps the critical and the eleven listed chunks, drops what exiftool added and bytes after IEND", () => {
    const base = pngWithKeptChunks();
    expect(stripImageMetadata(taggedPng(base))).toEqual(base);
  });

  it("gives pngcheck a valid file of exactly the kept chunks", () => {
    const base = pngWithKeptChunks(false);
    const tagged = taggedPng(base);
    expect(pngcheckChunks(tagged.subarray(0, tagged.length - "trailing bytes".length))).toEqual(
      expect.arrayContaining(["tEXt", "iTXt", "zTXt", "tIME", "eXIf"]),
    );
    expect(pngcheckChunks(stripPngMetadata(tagged))).toEqual([
      "IHDR", "cHRM", "gAMA", "iCCP", "sBIT", "PLTE", "tRNS", "bKGD", "pHYs", "IDAT", "IEND",
    ]); // prettier-ignore
  });

  it.each([
    ["a signature only", signature, "Malformed PNG: truncated chunk header"],
    ["a cut chunk", pngWithKeptChunks().subarray(0, 20), "Malformed PNG: truncated chunk"],
    ["no IEND", pngWithKeptChunks().subarray(0, 8 + 25), "Malformed PNG: truncated chunk header"],
  ])("refuses %s", (_name, bytes, message) => {
    expect(() => stripPngMetadata(bytes)).toThrow(new Error(message));
  });
});

describe("stripJpegMetadata", () => {
  const kept = [jfif, icc, adobeSegment, dqt, sof, dht, dri, scan];

  it("drops the EXIF, comment and JFXX segments and keeps the rest byte for byte", () => {
    const base = joinBytes([soi, jfif, jfxx, icc, adobeSegment, dqt, sof, dht, dri, scan, eoi]);
    const tagged = exiftool(base, "jpg", ["-EXIF:Artist=camera owner", "-Comment=secret comment"]);
    const out = execFileSync("exiftool", ["-s", "-Artist", "-Comment", path.join(dir, `${files - 1}.jpg`)], {
      encoding: "utf8",
    });
    expect(out).toMatch(/Artist\s+: camera owner[\s\S]*Comment\s+: secret comment/);
    expect(stripImageMetadata(tagged)).toEqual(joinBytes([soi, ...kept, eoi]));
  });

  it("copies no fill bytes between segments", () => {
    const filled = joinBytes([soi, Uint8Array.of(0xff, 0xff), jfif, Uint8Array.of(0xff), dqt, scan, eoi]);
    expect(stripJpegMetadata(filled)).toEqual(joinBytes([soi, jfif, dqt, scan, eoi]));
  });

  it("ends a scan only at a marker that is not a stuffed zero, a fill or a restart", () => {
    const data = Uint8Array.of(1, 0xff, 0x00, 0xff, 0xd3, 0xff, 0xff, 0xd9);
    expect(findScanEnd(data, 0)).toBe(6);
  });

  it.each([
    ["no end of image", joinBytes([soi, jfif]), "Malformed JPEG: missing end of image"],
    [
      "a byte that is no marker",
      joinBytes([soi, Uint8Array.of(0x00, 0x01)]),
      "Malformed JPEG: expected a marker",
    ],
    [
      "a cut segment header",
      joinBytes([soi, Uint8Array.of(0xff, 0xdb, 0)]),
      "Malformed JPEG: truncated segment header",
    ],
    ["a cut segment", joinBytes([soi, dqt.subarray(0, 30)]), "Malformed JPEG: truncated segment"],
    ["a scan without end", joinBytes([soi, scan]), "Malformed JPEG: scan data runs past the end"],
  ])("refuses %s", (_name, bytes, message) => {
    expect(() => stripJpegMetadata(bytes)).toThrow(new Error(message));
  });
});

it("refuses what is neither PNG nor JPEG", () => {
  expect(() => stripImageMetadata(ascii("GIF89a"))).toThrow(new Error("Not a PNG or JPEG image"));
});
