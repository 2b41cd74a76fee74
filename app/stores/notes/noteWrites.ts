// Writing one note from the notes store. Every edit reads the stored row and document inside its
// write transaction, so that an edit made in between (another operation, a sync merge) is part of
// what is written back and never overwritten.
import {
  AttachmentsRepository,
  NotesRepository,
  PendingKeyRepository,
  type DbAdapter,
  type NoteRow,
} from "../../db";
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import { dataMinVersion, noteProjector } from "../../docs";

import { softDeleteNote } from "../../db/softDeleteNote";

export const noteNotFound = "Note not found";

/** The store's own repositories over the account database. */
export interface NoteRepos {
  db: DbAdapter;
  notes: NotesRepository;
  attachments: AttachmentsRepository;
  pendingKeys: PendingKeyRepository;
}

export function noteRepos(db: DbAdapter): NoteRepos {
  return {
    db,
    notes: new NotesRepository(db, noteProjector, dataMinVersion),
    attachments: new AttachmentsRepository(db),
    pendingKeys: new PendingKeyRepository(db),
  };
}

/** The repositories bound to a transaction. */
export function boundRepos(repos: NoteRepos, tx: DbAdapter): NoteRepos {
  return {
    db: tx,
    notes: repos.notes.withTx(tx),
    attachments: repos.attachments.withTx(tx),
    pendingKeys: repos.pendingKeys.withTx(tx),
  };
}

/** A new document for the note, with `created_at` when it changes; `updated_at` is now when absent. */
export interface NoteRewrite {
  crdt_doc: Uint8Array;
  created_at?: number;
  updated_at?: number;
}

/** Saves the whole row with a new document, keeping its identity columns, and marks it dirty. */
export function rewriteNote(notes: NotesRepository, row: NoteRow, rewrite: NoteRewrite): Promise<void> {
  return notes.saveContent(
    {
      id: row.id,
      owner_user_id: row.owner_user_id,
      project_id: row.project_id,
      type: row.type,
      created_at: rewrite.created_at ?? row.created_at,
      updated_at: rewrite.updated_at ?? Date.now(),
      crdt_doc: rewrite.crdt_doc,
    },
    { markDirty: true },
  );
}

/**
 * One transaction: reads the live note (missing: fails with "Note not found", or gives undefined
 * when `missing` is "skip"), lets `edit` make its new document from the stored row and saves it.
 * `edit` answers undefined to write nothing. Gives what `edit` answered beside the rewrite.
 */
export async function editNote<T = undefined>(
  repos: NoteRepos,
  id: string,
  edit: (row: NoteRow) => (NoteRewrite & { result?: T }) | undefined,
  missing: "fail" | "skip" = "fail",
): Promise<{ written: boolean; result?: T } | undefined> {
  return repos.db.transaction(async (tx) => {
    const notes = repos.notes.withTx(tx);
    const row = await notes.getById(id);
    if (row === undefined) {
      if (missing === "skip") return undefined;
      throw new Error(noteNotFound);
    }
    const rewrite = edit(row);
    if (rewrite === undefined) return { written: false };
    await rewriteNote(notes, row, rewrite);
    return { written: true, result: rewrite.result };
  });
}

/** One transaction: the note's local deletion, marked for the next push. */
export async function deleteNoteLocally(repos: NoteRepos, id: string): Promise<void> {
  await repos.db.transaction(async (tx) => {
    const r = boundRepos(repos, tx);
    await softDeleteNote(id, {
      notesRepo: r.notes,
      attachmentsRepo: r.attachments,
      pendingKeyRepo: r.pendingKeys,
    });
    await r.notes.markDirty(id);
  });
}

/** Removes files written for a write that did not commit; they hold plaintext. Never fails. */
export async function removeWrittenFiles(
  ids: readonly string[],
  deleteAttachment: (id: string) => Promise<void>,
): Promise<void> {
  for (const id of ids) {
    try {
      await deleteAttachment(id);
    } catch (e) {
      void logger.warn(`could not remove attachment file ${id}: ${errorMessage(e)}`);
    }
  }
}
