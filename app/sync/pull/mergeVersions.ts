// Merging one note's pulled versions, in order, into the document it holds: the merged state, its
// projection, and which versions were kept. A version after which the document can no longer be
// read (its update does not apply, or the result cannot be projected) is left out as unreadable;
// the others are merged all the same.
import * as Y from "yjs";
import type { NoteProjection } from "../../db";
import { computeNoteProjection } from "../../docs";
import { UnreadableVersionError } from "./unreadable";

export interface MergedState {
  state: Uint8Array;
  projection: NoteProjection;
  /** The merged document's meta "timestamp" and "m", as stored. */
  timestamp: unknown;
  minVersion: unknown;
}

export interface MergedNote {
  /** Null when no version could be merged. */
  merged: MergedState | null;
  /** One per version: null when it was merged, else why it was left out. */
  failures: (UnreadableVersionError | null)[];
}

// The merge document lives only for this merge: it needs no identity of its own, and making the
// random one every document gets by default is a good part of a small note's merge.
const MERGE_GUID = "pulled-note-merge";

function loaded(base: Uint8Array | null): Y.Doc {
  const doc = new Y.Doc({ guid: MERGE_GUID });
  // A stored document that cannot be loaded is this device's fault, not the version's: it throws.
  if (base) Y.applyUpdate(doc, base);
  return doc;
}

/** `state` is the document's encoding when it is already at hand, else it is encoded here. */
function stateOf(doc: Y.Doc, projection: NoteProjection, state?: Uint8Array): MergedState {
  const meta = doc.getMap<unknown>("meta");
  return {
    state: state ?? Y.encodeStateAsUpdate(doc),
    projection,
    timestamp: meta.get("timestamp"),
    minVersion: meta.get("m"),
  };
}

export function mergeVersions(base: Uint8Array | null, updates: readonly Uint8Array[]): MergedNote {
  // Nearly always every version reads: all at once, one projection.
  let doc = loaded(base);
  try {
    for (const update of updates) Y.applyUpdate(doc, update);
    // A note new here with a single version (nearly every note of a first pull) is that version's
    // update, which loads to this very document: it is stored as it came, not encoded once more.
    const whole = base === null && updates.length === 1 ? updates[0] : undefined;
    return { merged: stateOf(doc, computeNoteProjection(doc), whole), failures: updates.map(() => null) };
  } catch {
    // Found out below, version by version.
  } finally {
    doc.destroy();
  }
  // Else one by one, the document taken back to before each version that breaks it.
  doc = loaded(base);
  const failures: MergedNote["failures"] = [];
  let projection: NoteProjection | null = null;
  try {
    for (const update of updates) {
      const before = Y.encodeStateAsUpdate(doc);
      try {
        Y.applyUpdate(doc, update);
        projection = computeNoteProjection(doc);
        failures.push(null);
      } catch (err) {
        failures.push(new UnreadableVersionError(err));
        doc.destroy();
        doc = loaded(before);
      }
    }
    return { merged: projection === null ? null : stateOf(doc, projection), failures };
  } finally {
    doc.destroy();
  }
}
