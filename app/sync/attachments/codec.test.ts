// The stored form of attachments against independent readers: Node's zlib for raw DEFLATE,
// sha256sum for the hash, Debian's python3-cbor2 for the metadata map.
import { execFileSync, spawnSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import { existsSync } from "node:fs";
import { deflateRawSync, inflateRawSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import { sha256 } from "../../crypto/hash";
import { compressAttachment, decompressAttachment } from "./codec";
import { decodeAttachmentMeta, encodeAttachmentMeta, type AttachmentMeta } from "./meta";

const hex = (bytes: Uint8Array) => Buffer.from(bytes).toString("hex");

describe("compression", () => {
  it("deflates 1 MiB of zeros into raw DEFLATE that zlib restores, marked codec 1 from 0.4.0", () => {
    const file = new Uint8Array(1024 * 1024);
    const stored = compressAttachment(file);
    expect([stored.c, stored.m]).toEqual([1, "0.4.0"]);
    expect(stored.bytes.length).toBeLessThan(file.length / 100);
    const restored = inflateRawSync(stored.bytes);
    const sum = execFileSync("sha256sum", { input: restored, encoding: "utf8" }).split(" ")[0];
    expect(hex(sha256(file))).toBe(sum);
    expect(Buffer.from(decompressAttachment(stored.bytes, stored.c)).equals(file)).toBe(true);
  });

  it("keeps bytes DEFLATE cannot shorten as they are, with neither codec nor version", () => {
    const file = new Uint8Array(randomBytes(4096));
    const stored = compressAttachment(file);
    expect(stored).toEqual({ bytes: file });
    expect(decompressAttachment(file, undefined)).toBe(file);
    expect(decompressAttachment(file, null)).toBe(file);
  });

  it("refuses an unknown codec, naming it", () => {
    expect(() => decompressAttachment(new Uint8Array([1]), 2)).toThrow(
      "Unknown attachment compression codec: 2",
    );
  });

  it("stops inflating past the cap instead of filling memory", () => {
    // 64 MiB of zeros from Node's own deflater: about 64 KB in, refused after the first 1 MiB.
    const bomb = new Uint8Array(deflateRawSync(Buffer.alloc(64 * 1024 * 1024)));
    const before = process.memoryUsage().arrayBuffers;
    expect(() => decompressAttachment(bomb, 1, 1024 * 1024)).toThrow(
      "Attachment inflates beyond 1048576 bytes",
    );
    expect(process.memoryUsage().arrayBuffers - before).toBeLessThan(16 * 1024 * 1024);
    expect(decompressAttachment(bomb, 1)).toHaveLength(64 * 1024 * 1024);
  });
});

const meta: AttachmentMeta = {
  v: 0,
  filename: "cat.png",
  mime_type: "image/png",
  width: 640,
  height: 480,
  hash: new Uint8Array(32).fill(7),
  c: 1,
  m: "0.4.0",
};

describe("metadata record", () => {
  it("round-trips, a record of another version keeps only its version", () => {
    expect(decodeAttachmentMeta(encodeAttachmentMeta(meta))).toEqual(meta);
    const plain = { v: 0, filename: null, mime_type: "image/jpeg", width: 1, height: 2 };
    expect(decodeAttachmentMeta(encodeAttachmentMeta(plain))).toEqual(plain);
    expect(decodeAttachmentMeta(encodeAttachmentMeta({ ...meta, v: 1 }))).toEqual({ v: 1 });
  });

  const debianPython = "/usr/bin/python3";
  const hasCbor2 = existsSync(debianPython) && spawnSync(debianPython, ["-c", "import cbor2"]).status === 0;

  it.skipIf(!hasCbor2)("is a text-keyed map with v first, as an independent decoder reads it", () => {
    const script = `
import sys, json, cbor2
v = cbor2.loads(sys.stdin.buffer.read())
print(json.dumps([[k, x.hex() if isinstance(x, bytes) else x] for k, x in v.items()]))
`;
    const out = spawnSync(debianPython, ["-c", script], {
      input: Buffer.from(encodeAttachmentMeta(meta)),
      encoding: "utf8",
    });
    expect(out.stderr).toBe("");
    expect(JSON.parse(out.stdout)).toEqual([
      ["v", 0],
      ["filename", "cat.png"],
      ["mime_type", "image/png"],
      ["width", 640],
      ["height", 480],
      ["hash", "07".repeat(32)],
      ["c", 1],
      ["m", "0.4.0"],
    ]);
  });
});
