// The heavy part of applying pulled note versions, as work that needs nothing of the page: opening
// their envelopes with keys already chosen, and merging the opened versions of notes new here into
// empty documents. A worker runs it off the page's thread, or the page itself when there is no
// worker; both give the same bytes and the same error texts. Requests and answers are made of
// values a worker can be sent: the many small byte arrays of a batch travel packed in one buffer.
import type { NoteProjection } from "../../db/noteProjection";
import { errorMessage } from "../../api/errors";
import { joinBytes } from "../../crypto/bytes";
import { decryptEnvelope, decryptEnvelopeNow } from "../../crypto/envelope";
import { mergeVersions, type MergedNote } from "./mergeVersions";
import { UnreadableVersionError } from "./unreadable";

/** Byte arrays laid end to end in one buffer; `ends[i]` is where the i-th ends. */
export interface Packed {
  bytes: Uint8Array;
  ends: Uint32Array;
}

export function pack(parts: readonly Uint8Array[]): Packed {
  const ends = new Uint32Array(parts.length);
  let at = 0;
  parts.forEach((part, i) => (ends[i] = at += part.length));
  return { bytes: joinBytes(parts), ends };
}

/** The packed arrays, as views of the one buffer. */
export function unpack({ bytes, ends }: Packed): Uint8Array[] {
  const parts: Uint8Array[] = [];
  let at = 0;
  for (const end of ends) {
    parts.push(bytes.subarray(at, end));
    at = end;
  }
  return parts;
}

/** The buffers of packed values: what an answer hands over instead of copying. */
export function packedBuffers(...packed: Packed[]): ArrayBuffer[] {
  return packed
    .map((p) => p.bytes.buffer as ArrayBuffer)
    .concat(packed.map((p) => p.ends.buffer as ArrayBuffer));
}

/** Envelopes to open: the i-th with `keys[keyOf[i]]` and the context label `labels[i]`. */
export interface OpenRequest {
  keys: Uint8Array[];
  keyOf: Uint16Array;
  envelopes: Packed;
  labels: string[];
}

/** Per envelope, in order: why it did not open (null when it did); the opened ones, packed in order. */
export interface OpenAnswer {
  errors: (string | null)[];
  opened: Packed;
}

/** Between two envelopes or merges: a promise to await before going on, or nothing. */
export type Pause = () => Promise<void> | undefined;

const noPause: Pause = () => undefined;

export async function openEnvelopes(request: OpenRequest, pause: Pause = noPause): Promise<OpenAnswer> {
  const envelopes = unpack(request.envelopes);
  const errors: (string | null)[] = [];
  const opened: Uint8Array[] = [];
  for (const [i, envelope] of envelopes.entries()) {
    const paused = pause();
    if (paused) await paused;
    const key = request.keys[request.keyOf[i]!]!;
    const label = request.labels[i]!;
    try {
      opened.push(decryptEnvelopeNow(key, envelope, label) ?? (await decryptEnvelope(key, envelope, label)));
      errors.push(null);
    } catch (err) {
      errors.push(errorMessage(err));
    }
  }
  return { errors, opened: pack(opened) };
}

/** Notes new here: the i-th note's versions are the next `counts[i]` updates, in order. */
export interface MergeRequest {
  updates: Packed;
  counts: Uint32Array;
}

/** A meta value as it was stored: one that is not a plain value cannot leave the worker. */
type PlainValue = string | number | boolean | null | undefined;

export interface MergeReply {
  /** Null when no version could be merged. */
  merged: {
    /** Where the merged state is among the answer's states; -1: it is the note's one update. */
    stateAt: number;
    projection: NoteProjection;
    timestamp: PlainValue;
    minVersion: PlainValue;
  } | null;
  failures: (string | null)[];
}

/** Per note, in order; null for a note whose merge must be made again where it is written. */
export interface MergeAnswer {
  notes: (MergeReply | null)[];
  states: Packed;
}

function isPlain(value: unknown): value is PlainValue {
  return value === null || (typeof value !== "object" && typeof value !== "function");
}

export async function mergeNewNotes(request: MergeRequest, pause: Pause = noPause): Promise<MergeAnswer> {
  const updates = unpack(request.updates);
  const notes: (MergeReply | null)[] = [];
  const states: Uint8Array[] = [];
  let at = 0;
  for (const count of request.counts) {
    const paused = pause();
    if (paused) await paused;
    const versions = updates.slice(at, (at += count));
    const { merged, failures } = mergeVersions(null, versions);
    const reply: MergeReply = { merged: null, failures: failures.map((f) => f && f.message) };
    if (merged) {
      if (!isPlain(merged.timestamp) || !isPlain(merged.minVersion)) {
        notes.push(null);
        continue;
      }
      const whole = count === 1 && merged.state === versions[0];
      if (!whole) states.push(merged.state);
      reply.merged = {
        stateAt: whole ? -1 : states.length - 1,
        projection: merged.projection,
        timestamp: merged.timestamp,
        minVersion: merged.minVersion,
      };
    }
    notes.push(reply);
  }
  return { notes, states: pack(states) };
}

/** The merge a reply stands for, with the note's own updates and the answer's states. */
export function mergedNoteOf(
  reply: MergeReply,
  updates: readonly Uint8Array[],
  states: readonly Uint8Array[],
): MergedNote {
  const failures = reply.failures.map((f) => (f === null ? null : new UnreadableVersionError(f)));
  const merged = reply.merged;
  if (!merged) return { merged: null, failures };
  return {
    merged: {
      state: merged.stateAt < 0 ? updates[0]! : states[merged.stateAt]!,
      projection: merged.projection,
      timestamp: merged.timestamp,
      minVersion: merged.minVersion,
    },
    failures,
  };
}
