// Merging a pulled document state into the local row. The row is read inside the write's own
// transaction, so a local edit committed just before is part of the merge and never overwritten.
// The dirty mark is left alone: a note edited here goes up again, merged, with the next push.
import * as Y from "yjs";
import type { NoteEntry } from "../../api/api-types";
import { compareVersions, type DbAdapter, type NoteRow, type NotesRepository } from "../../db";
import { readProjectMeta } from "../../docs/projectMeta";
import type { SyncContext } from "../types";
import { UnreadableVersionError } from "./unreadable";

export interface MergeInput {
  entry: NoteEntry;
  /** The decrypted document state of the entry. */
  update: Uint8Array;
  owner: string;
}

type Saver<T> = (tx: DbAdapter, doc: Y.Doc, local: NoteRow | undefined, notes: NotesRepository) => Promise<T>;

export async function mergeRemoteUpdate<T>(
  ctx: SyncContext,
  input: MergeInput,
  readLocal: (notes: NotesRepository, noteId: string) => Promise<NoteRow | undefined>,
  save: Saver<T>,
): Promise<T> {
  const { db, notesRepo, reevalRepo, api } = ctx.deps;
  const { entry, update } = input;
  return db.transaction(async (tx) => {
    const notes = notesRepo.withTx(tx);
    const local = await readLocal(notes, entry.note_id);
    const doc = new Y.Doc();
    try {
      if (local?.crdt_doc) Y.applyUpdate(doc, local.crdt_doc);
      try {
        Y.applyUpdate(doc, update);
      } catch (err) {
        throw new UnreadableVersionError(err);
      }
      const result = await save(tx, doc, local, notes);
      await notes.recordPulled(entry.note_id, entry.server_clock);
      const m = doc.getMap<unknown>("meta").get("m");
      if (api.appVersion && typeof m === "string" && compareVersions(m, api.appVersion) > 0) {
        await reevalRepo.withTx(tx).upsert(entry.note_id, m);
      }
      return result;
    } finally {
      doc.destroy();
    }
  });
}

const liveRow = (notes: NotesRepository, id: string) => notes.getById(id);
const anyRow = (notes: NotesRepository, id: string) => notes.getByIdIncludingDeleted(id);

/** Answers whether a live local row existed. */
export function saveMergedNote(ctx: SyncContext, input: MergeInput): Promise<boolean> {
  return mergeRemoteUpdate(ctx, input, liveRow, async (_tx, doc, local, notes) => {
    const stamp = doc.getMap<unknown>("meta").get("timestamp");
    await notes.saveContentFromDoc(doc, {
      id: input.entry.note_id,
      owner_user_id: input.owner,
      project_id: input.entry.project_id ?? null,
      type: "note",
      created_at: typeof stamp === "number" ? stamp : (local?.created_at ?? input.entry.created_at),
      updated_at: Date.now(),
    });
    return local !== undefined;
  });
}

export function saveMergedProjectMeta(ctx: SyncContext, input: MergeInput, projectId: string): Promise<void> {
  return mergeRemoteUpdate(ctx, input, anyRow, async (tx, doc, local, notes) => {
    const meta = readProjectMeta(doc);
    await ctx.deps.projectsRepo.withTx(tx).updateMeta(projectId, {
      name: meta.name,
      color: meta.color,
      import_id: meta.importId,
      archived_at: meta.archivedAt,
    });
    await notes.saveContentFromDoc(doc, {
      id: input.entry.note_id,
      owner_user_id: input.owner,
      project_id: projectId,
      type: "project_meta",
      created_at: local?.created_at ?? input.entry.created_at,
      updated_at: Date.now(),
    });
  });
}

export function saveMergedProfile(ctx: SyncContext, input: MergeInput): Promise<void> {
  return mergeRemoteUpdate(ctx, input, anyRow, async (_tx, doc, local, notes) => {
    await notes.saveContentFromDoc(doc, {
      id: input.entry.note_id,
      owner_user_id: input.owner,
      project_id: input.entry.project_id ?? null,
      type: "user_profile",
      created_at: local?.created_at ?? input.entry.created_at,
      updated_at: Date.now(),
    });
  });
}
