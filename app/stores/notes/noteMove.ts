// Moving a note to another project: a new note in the target, owned by the current user, with
// copies of its attachment files, and the old one a local deletion the sync engine pushes. The
// same steps move it back on undo.
import type { AccountRepository, AttachmentInsert } from "../../db";
import { uuidv7 } from "../../crypto";

import { boundRepos, removeWrittenFiles, type NoteRepos } from "./noteWrites";
import { softDeleteNote } from "../../db/softDeleteNote";

export const notLoggedIn = "Not logged in";

export interface MoveDeps {
  repos: NoteRepos;
  accountRepo: AccountRepository;
  readAttachment: (id: string) => Promise<Uint8Array>;
  writeAttachment: (id: string, bytes: Uint8Array) => Promise<void>;
  deleteAttachment: (id: string) => Promise<void>;
}

export interface MoveResult {
  newId: string;
  fromProjectId: string | null;
}

/**
 * Whether one of the note's attachments is still downloading. Read from the table itself: the
 * sync engine marks downloads through another repository instance, whose writes the cached list
 * of this one never sees.
 */
export async function hasPendingDownload(repos: NoteRepos, noteId: string): Promise<boolean> {
  const rows = await repos.attachments.listByNoteIdUncached(noteId);
  return rows.some((a) => a.pending_download === 1);
}

/**
 * Moves the note; undefined when there was nothing to move (missing, deleted, or already in the
 * target). An attachment whose bytes cannot be copied fails the move, which then changes nothing
 * and leaves no copied file behind.
 */
export async function moveNoteTo(
  deps: MoveDeps,
  id: string,
  targetProjectId: string | null | undefined,
): Promise<MoveResult | undefined> {
  const { repos } = deps;
  const target = targetProjectId ?? null;
  const row = await repos.notes.getById(id);
  if (row === undefined || (row.project_id ?? null) === target) return undefined;
  const account = await deps.accountRepo.get();
  if (account === undefined) throw new Error(notLoggedIn);

  const newId = uuidv7();
  const written: string[] = [];
  try {
    const copies: AttachmentInsert[] = [];
    for (const original of await repos.attachments.listByNoteIdUncached(id)) {
      const bytes = await deps.readAttachment(original.id);
      const copyId = uuidv7();
      written.push(copyId);
      await deps.writeAttachment(copyId, bytes);
      copies.push({
        id: copyId,
        note_id: newId,
        mime_type: original.mime_type,
        width: original.width,
        height: original.height,
        filename: original.filename,
      });
    }
    const moved = await repos.db.transaction(async (tx) => {
      const r = boundRepos(repos, tx);
      // The document as it stands now: an edit since the first read moves with the note.
      const current = await r.notes.getById(id);
      if (current === undefined) return false;
      await r.notes.saveContent(
        {
          id: newId,
          owner_user_id: account.user_id,
          project_id: target,
          type: current.type,
          created_at: current.created_at,
          updated_at: Date.now(),
          crdt_doc: current.crdt_doc,
        },
        { markDirty: true },
      );
      for (const copy of copies) await r.attachments.insertPending(copy);
      await softDeleteNote(id, {
        notesRepo: r.notes,
        attachmentsRepo: r.attachments,
        pendingKeyRepo: r.pendingKeys,
      });
      await r.notes.markDirty(id);
      return true;
    });
    if (!moved) {
      await removeWrittenFiles(written, deps.deleteAttachment);
      return undefined;
    }
  } catch (e) {
    await removeWrittenFiles(written, deps.deleteAttachment);
    throw e;
  }
  return { newId, fromProjectId: row.project_id ?? null };
}
