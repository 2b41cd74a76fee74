// Merging a batch's versions before its transaction, into an empty document, for notes this
// device does not hold: on a first pull or a fresh device's reconcile that is nearly every note,
// and their merge then runs while the batch before is still being written instead of inside the
// batch's own transaction, where the database waits for it. A note found held after all is
// merged with its row inside the transaction, as before; so is a note whose versions the merge
// ahead did not all see.
import type { MergedNote } from "./mergeVersions";
import type { OpenedVersion } from "./openVersion";
import { mergedNoteOf, pack, unpack } from "./versionWork";
import { inlineVersionWork, versionWork } from "./versionWorker";
import { WORKER_FROM } from "./versionWorkerPort";

/** What a batch's write may take from the merges made ahead of it. */
export interface MergedAhead {
  /** The merge of exactly `updates`, in this order, from an empty document, when it was made. */
  take(noteId: string, updates: readonly Uint8Array[]): MergedNote | undefined;
  /** Told by the write how many of its notes were new on this device and how many were held. */
  found(fresh: number, held: number): void;
}

interface Ahead {
  updates: readonly Uint8Array[];
  merged: MergedNote;
}

class AheadMerges implements MergedAhead {
  constructor(
    private readonly owner: MergeAhead,
    readonly merges: ReadonlyMap<string, Ahead>,
  ) {}

  take(noteId: string, updates: readonly Uint8Array[]): MergedNote | undefined {
    const ahead = this.merges.get(noteId);
    if (!ahead || ahead.updates.length !== updates.length) return undefined;
    return ahead.updates.every((update, i) => update === updates[i]) ? ahead.merged : undefined;
  }

  found(fresh: number, held: number): void {
    this.owner.found(fresh, held);
  }
}

/**
 * The merges ahead of one pull's or one reconcile's batches. They are made only while the last
 * batch written found most of its notes new here, so that a pull of notes already held does not
 * merge twice.
 */
export class MergeAhead {
  private fresh = true;

  /**
   * Merges the opened versions of each note from an empty document, when notes look new here,
   * in a worker or letting the page's other work run between.
   */
  async prepare(opened: readonly OpenedVersion[]): Promise<MergedAhead> {
    const merges = new Map<string, Ahead>();
    if (this.fresh && opened.length > 0) {
      const byNote = new Map<string, Uint8Array[]>();
      for (const version of opened) {
        if (version.kind !== "open") continue;
        const list = byNote.get(version.entry.note_id);
        if (list) list.push(version.update);
        else byNote.set(version.entry.note_id, [version.update]);
      }
      // Many notes are merged in a worker, a few on the page.
      const work = byNote.size >= WORKER_FROM ? versionWork() : inlineVersionWork;
      const notes = [...byNote.values()];
      const answer = await work.merge({
        updates: pack(notes.flat()),
        counts: Uint32Array.from(notes, (updates) => updates.length),
      });
      const states = unpack(answer.states);
      [...byNote.keys()].forEach((noteId, i) => {
        const reply = answer.notes[i];
        // A note the worker could not send back is merged where it is written.
        if (!reply) return;
        const updates = notes[i]!;
        merges.set(noteId, { updates, merged: mergedNoteOf(reply, updates, states) });
      });
    }
    return new AheadMerges(this, merges);
  }

  /** The merges of several batches written together. */
  join(parts: readonly MergedAhead[]): MergedAhead {
    const merges = new Map<string, Ahead>();
    for (const part of parts) {
      if (!(part instanceof AheadMerges)) continue;
      // A note in two of the batches is not taken (`take` sees that no merge had all its versions).
      for (const [noteId, ahead] of part.merges) merges.set(noteId, ahead);
    }
    return new AheadMerges(this, merges);
  }

  found(fresh: number, held: number): void {
    this.fresh = fresh >= held;
  }
}
