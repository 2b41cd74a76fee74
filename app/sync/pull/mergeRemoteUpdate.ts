// Merging a pulled project metadata or profile note into its local row, one version at a time
// (plain notes go in batches). The row is read inside the write's own transaction, so a local
// edit committed just before is part of the merge and never overwritten. The dirty mark is left
// alone: a note edited here goes up again, merged, with the next push.
import * as Y from "yjs";
import type { NoteEntry } from "../../api/api-types";
import { compareVersions, type DbAdapter, type NoteRow, type NotesRepository } from "../../db";
import type { NoteProjection } from "../../db";
import { computeNoteProjection } from "../../docs";
import { readProjectMeta, type ProjectMeta } from "../../docs/projectMeta";
import type { SyncContext } from "../types";
import { UnreadableVersionError } from "./unreadable";

export interface MergeInput {
  entry: NoteEntry;
  /** The decrypted document state of the entry. */
  update: Uint8Array;
  owner: string;
}

/**
 * How one note type is merged: which local row it starts from, what it reads out of the merged
 * document (a failure there makes the version unreadable, before anything is written), and its
 * write.
 */
interface Saver<R, T> {
  readLocal(notes: NotesRepository, noteId: string): Promise<NoteRow | undefined>;
  read(doc: Y.Doc): R;
  write(tx: DbAdapter, doc: Y.Doc, read: R, local: NoteRow | undefined, notes: NotesRepository): Promise<T>;
}

/** Runs `read` on a merged document; any failure makes the version unreadable. */
export function readMerged<R>(read: () => R): R {
  try {
    return read();
  } catch (err) {
    throw new UnreadableVersionError(err);
  }
}

export async function mergeRemoteUpdate<R, T>(
  ctx: SyncContext,
  input: MergeInput,
  saver: Saver<R, T>,
): Promise<T> {
  const { db, notesRepo, reevalRepo, api } = ctx.deps;
  const { entry, update } = input;
  return db.transaction(async (tx) => {
    const notes = notesRepo.withTx(tx);
    const local = await saver.readLocal(notes, entry.note_id);
    const doc = new Y.Doc();
    try {
      if (local?.crdt_doc) Y.applyUpdate(doc, local.crdt_doc);
      const read = readMerged(() => {
        Y.applyUpdate(doc, update);
        return saver.read(doc);
      });
      const result = await saver.write(tx, doc, read, local, notes);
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

const anyRow = (notes: NotesRepository, id: string) => notes.getByIdIncludingDeleted(id);

export function saveMergedProjectMeta(ctx: SyncContext, input: MergeInput, projectId: string): Promise<void> {
  return mergeRemoteUpdate<{ meta: ProjectMeta; projection: NoteProjection }, void>(ctx, input, {
    readLocal: anyRow,
    read: (doc) => ({ meta: readProjectMeta(doc), projection: computeNoteProjection(doc) }),
    async write(tx, doc, { meta, projection }, local, notes) {
      await ctx.deps.projectsRepo.withTx(tx).updateMeta(projectId, {
        name: meta.name,
        color: meta.color,
        import_id: meta.importId,
        archived_at: meta.archivedAt,
      });
      await notes.saveContentFromDoc(
        doc,
        {
          id: input.entry.note_id,
          owner_user_id: input.owner,
          project_id: projectId,
          type: "project_meta",
          created_at: local?.created_at ?? input.entry.created_at,
          updated_at: Date.now(),
        },
        projection,
      );
    },
  });
}

export function saveMergedProfile(ctx: SyncContext, input: MergeInput): Promise<void> {
  return mergeRemoteUpdate(ctx, input, {
    readLocal: anyRow,
    read: computeNoteProjection,
    async write(_tx, doc, projection, local, notes) {
      await notes.saveContentFromDoc(
        doc,
        {
          id: input.entry.note_id,
          owner_user_id: input.owner,
          project_id: input.entry.project_id ?? null,
          type: "user_profile",
          created_at: local?.created_at ?? input.entry.created_at,
          updated_at: Date.now(),
        },
        projection,
      );
    },
  });
}
