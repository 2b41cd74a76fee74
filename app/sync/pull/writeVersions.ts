// Writing a batch of opened plain-note versions in one transaction: the parked ones stored, the
// local live rows read inside it (so a local edit committed just before is merged in, never
// overwritten), each note's versions merged in order into one row written with its clock, its
// tag rows and any newer-version record. The attachment lists follow the commit. The dirty mark
// is left alone: a note edited here goes up again, merged, with the next push.
import type { NoteEntry } from "../../api/api-types";
import { encodeWire, type WireValue } from "../../api/wire";
import {
  compareVersions,
  readMergeBases,
  sameFilterColumns,
  savePulledNotes,
  type DbAdapter,
  type FilterColumns,
  type PulledNote,
} from "../../db";
import type { ApplyResult } from "../changeTracker";
import type { SyncContext } from "../types";
import { applyAttachmentLists, listsAttachments } from "./attachmentLists";
import type { MergedAhead } from "./mergeAhead";
import { mergeVersions } from "./mergeVersions";
import type { OpenedVersion } from "./openVersion";
import type { UnreadableVersionError } from "./unreadable";

export type VersionOutcome =
  { entry: NoteEntry; result: ApplyResult } | { entry: NoteEntry; unreadable: UnreadableVersionError };

/**
 * Writes that belong in the batch's own transaction (a reconcile's queue rows, a drain's parked
 * rows). Resolves once it has sent every statement it sends; it need not wait for their replies
 * (one that fails fails the transaction).
 */
export type Alongside = (tx: DbAdapter, outcomes: readonly VersionOutcome[]) => Promise<void>;

/** An ordinary note's version (a metadata note without a project counts as one): these go in batches. */
export function isPlainNoteVersion(entry: NoteEntry): boolean {
  const type = entry.note_type ?? "note";
  return type === "note" || (type === "project_meta" && !entry.project_id);
}

type Open = Extract<OpenedVersion, { kind: "open" }>;

function filterColumnsOf({ type, project_id, projection: p }: PulledNote): FilterColumns {
  const flag = (on: boolean) => (on ? 1 : 0);
  return {
    type,
    project_id,
    is_task: flag(p.isTask),
    is_done: flag(p.isDone),
    archived: flag(p.archived),
    reminder_at: p.reminderAt,
  };
}

/** The opened versions by note, in the order each note first appears. */
function byNote(opened: readonly OpenedVersion[]): Map<string, { index: number; version: Open }[]> {
  const notes = new Map<string, { index: number; version: Open }[]>();
  opened.forEach((version, index) => {
    if (version.kind !== "open") return;
    const id = version.entry.note_id;
    const list = notes.get(id) ?? [];
    list.push({ index, version });
    notes.set(id, list);
  });
  return notes;
}

/**
 * Writes `opened` (plain-note versions) and answers one outcome per version, in order. A failing
 * write rolls the whole batch back and throws; nothing of it is kept. A note not held here takes
 * its merge from `ahead` when that merge saw all its versions.
 */
export async function writeVersions(
  ctx: SyncContext,
  opened: readonly OpenedVersion[],
  alongside?: Alongside,
  ahead?: MergedAhead,
): Promise<VersionOutcome[]> {
  const { db, pendingKeyRepo, reevalRepo, api } = ctx.deps;
  const outcomes: VersionOutcome[] = [];
  opened.forEach((version, index) => {
    if (version.kind === "absent") outcomes[index] = { entry: version.entry, result: "added" };
    else if (version.kind === "unreadable")
      outcomes[index] = { entry: version.entry, unreadable: version.error };
  });
  const notes = byNote(opened);
  const parked = opened.filter((v) => v.kind === "park");
  // The versions merged into a row, whose attachment lists apply after the commit.
  const stored: number[] = [];
  if (notes.size > 0 || parked.length > 0 || alongside) {
    await db.transaction(async (tx) => {
      const pending = pendingKeyRepo.withTx(tx);
      opened.forEach((version, index) => {
        if (version.kind === "park") outcomes[index] = { entry: version.entry, result: "awaiting_key" };
      });
      for (const version of parked) {
        await pending.upsert({
          note_id: version.entry.note_id,
          project_id: version.entry.project_id ?? null,
          epoch: version.epoch,
          entry: encodeWire(version.entry as unknown as WireValue),
          created_at: Date.now(),
        });
      }
      const bases = await readMergeBases(tx, [...notes.keys()]);
      const rows: PulledNote[] = [];
      const newer: [string, string][] = [];
      let fresh = 0;
      for (const [noteId, versions] of notes) {
        const base = bases.get(noteId);
        const updates = versions.map((v) => v.version.update);
        if (base === undefined) fresh++;
        const { merged, failures } =
          (base === undefined ? ahead?.take(noteId, updates) : undefined) ??
          mergeVersions(base?.crdt_doc ?? null, updates);
        let existed = base !== undefined;
        const kept: Open[] = [];
        const keptAt: number[] = [];
        versions.forEach(({ index, version }, i) => {
          const failure = failures[i];
          if (failure) {
            outcomes[index] = { entry: version.entry, unreadable: failure };
            return;
          }
          outcomes[index] = { entry: version.entry, result: existed ? "updated" : "added" };
          existed = true;
          kept.push(version);
          keptAt.push(index);
          stored.push(index);
        });
        if (!merged || kept.length === 0) continue;
        const last = kept[kept.length - 1]!;
        const row: PulledNote = {
          id: noteId,
          owner_user_id: last.owner,
          project_id: last.entry.project_id ?? null,
          type: "note",
          created_at:
            typeof merged.timestamp === "number"
              ? merged.timestamp
              : (base?.created_at ?? kept[0]!.entry.created_at),
          updated_at: Date.now(),
          crdt_doc: merged.state,
          projection: merged.projection,
          server_clock: Math.max(...kept.map((v) => v.entry.server_clock)),
        };
        rows.push(row);
        // A held note whose filter columns stayed: no feed without tags gains or loses it.
        if (base !== undefined && sameFilterColumns(base, filterColumnsOf(row))) {
          for (const index of keptAt) outcomes[index] = { entry: opened[index]!.entry, result: "edited" };
        }
        const m = merged.minVersion;
        if (api.appVersion && typeof m === "string" && compareVersions(m, api.appVersion) > 0) {
          newer.push([noteId, m]);
        }
      }
      ahead?.found(fresh, notes.size - fresh);
      // The host runs the transaction's statements in the order they are sent: everything that
      // is left goes at once, the commit with it, and the transaction waits for the host's work
      // alone. A write that fails fails the commit, with its error.
      const reeval = reevalRepo.withTx(tx);
      const writes = Promise.all([
        savePulledNotes(tx, rows),
        ...newer.map(([noteId, m]) => reeval.upsert(noteId, m)),
      ]);
      writes.catch(() => undefined);
      await alongside?.(tx, outcomes);
      tx.allSent();
    });
  }
  for (const index of stored.sort((x, y) => x - y)) {
    const { entry } = opened[index]!;
    if (listsAttachments(entry)) await applyAttachmentLists(ctx, entry);
  }
  return outcomes;
}
