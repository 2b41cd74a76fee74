// An attachment's metadata record: a CBOR map (version first) sealed with the note's key under
// the attachment-metadata label. Written with the wire codec's CBOR rules but without its id
// conversion, and read back as a plain map.
import { cborDecode, cborEncode, type WireRecord } from "../../api/wire";
import { decryptEnvelope, encryptEnvelope } from "../../crypto/envelope";
import { attachmentMetadataLabel } from "../../crypto/labels";

export interface AttachmentMeta {
  /** Record version; only 0 is understood. */
  v: number;
  filename: string | null;
  mime_type: string;
  width: number;
  height: number;
  /** SHA-256 of the file's own bytes; older records may lack it. */
  hash?: Uint8Array;
  /** Compression codec of the stored file, when compressed. */
  c?: number;
  /** Lowest application version able to read the stored file, when compressed. */
  m?: string;
}

/** The record's CBOR map, `v` first; absent optional members are not written. */
export function encodeAttachmentMeta(meta: AttachmentMeta): Uint8Array {
  const record: WireRecord = {
    v: meta.v,
    filename: meta.filename,
    mime_type: meta.mime_type,
    width: meta.width,
    height: meta.height,
  };
  if (meta.hash !== undefined) record.hash = meta.hash;
  if (meta.c !== undefined) record.c = meta.c;
  if (meta.m !== undefined) record.m = meta.m;
  return cborEncode(record);
}

/** A record of a version this device does not read: only its version is known. */
export interface UnknownAttachmentMeta {
  v: number;
}

/**
 * Reads the map; members of the wrong kind are refused, unknown members ignored. A record whose
 * `v` is not 0 comes back with its version alone, since its other members may mean anything.
 */
export function decodeAttachmentMeta(bytes: Uint8Array): AttachmentMeta | UnknownAttachmentMeta {
  const value = cborDecode(bytes);
  if (typeof value !== "object" || value === null || Array.isArray(value) || value instanceof Uint8Array) {
    throw new Error("Attachment metadata is not a map");
  }
  const r = value as WireRecord;
  const fail = (name: string): never => {
    throw new Error(`Attachment metadata: invalid ${name}`);
  };
  const int = (name: string): number =>
    typeof r[name] === "number" && Number.isInteger(r[name]) ? (r[name] as number) : fail(name);
  const v = int("v");
  if (v !== 0) return { v };
  const meta: AttachmentMeta = {
    v,
    filename:
      r.filename === null || r.filename === undefined
        ? null
        : typeof r.filename === "string"
          ? r.filename
          : fail("filename"),
    mime_type: typeof r.mime_type === "string" ? r.mime_type : fail("mime_type"),
    width: int("width"),
    height: int("height"),
  };
  if (r.hash !== undefined && r.hash !== null) {
    meta.hash = r.hash instanceof Uint8Array && r.hash.length === 32 ? r.hash : fail("hash");
  }
  if (r.c !== undefined && r.c !== null) meta.c = int("c");
  if (r.m !== undefined && r.m !== null) meta.m = typeof r.m === "string" ? r.m : fail("m");
  return meta;
}

export function isKnownMeta(meta: AttachmentMeta | UnknownAttachmentMeta): meta is AttachmentMeta {
  return meta.v === 0;
}

export function encryptAttachmentMeta(
  key: Uint8Array,
  attachmentId: string,
  meta: AttachmentMeta,
  epoch: number,
): Promise<Uint8Array> {
  return encryptEnvelope(key, encodeAttachmentMeta(meta), attachmentMetadataLabel(attachmentId), epoch);
}

export async function decryptAttachmentMeta(
  key: Uint8Array,
  attachmentId: string,
  envelope: Uint8Array,
): Promise<AttachmentMeta | UnknownAttachmentMeta> {
  return decodeAttachmentMeta(await decryptEnvelope(key, envelope, attachmentMetadataLabel(attachmentId)));
}
