// stores/notes/: the notes store: the note mutations the screens run (writes, moves, archive, undo)
// and what it holds for the session.

// The notes store: the operations through which the user interface changes notes, each announcing
// its change through `notesMutated` once its writes have committed; the search results, the undo
// stack and the toast; the client version check and the session flags.
import * as Y from "yjs";

import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import { uuidv7 } from "../../crypto";
import type { AttachmentInsert, FeedNoteRow } from "../../db";
import { patchNoteMeta, readNoteMeta, type NoteMetaPatch } from "../../docs";
import { patchUpdate } from "../../docs/ydoc";
import { createStore } from "../../state/corvel";

import type { NotesChange } from "../../sync/appEvents";
import { hasPendingDownload, moveNoteTo, notLoggedIn, type MoveResult } from "./noteMove";
import { deleteNoteLocally, editNote, noteRepos, removeWrittenFiles, rewriteNote } from "./noteWrites";
import type {
  ArchiveFilter,
  FiredReminder,
  NewNote,
  NotesStoreDeps,
  NotesStoreState,
  Toast,
  ToastRequest,
  UndoEntry,
} from "./notesStoreTypes";
import { notesSessionOperations } from "./notesSessionOps";
import { reminderTitle } from "../reminders/reminderTitle";
import { searchIdsRead, searchPageSize } from "../feeds/searchResults";
import { translate } from "../page/translate";

export const undoStackLimit = 20;
/** Searches shorter than this (white space aside) run no query. */
const minSearchLength = 3;

const initialState: NotesStoreState = {
  notes: [],
  searchResultIds: [],
  searchQuery: "",
  isLoggedIn: false,
  isLocalOnly: false,
  undoStack: [],
  toast: null,
  clientOutdated: false,
};

const searchable = (query: string): boolean => query.replace(/\s/g, "").length >= minSearchLength;

const undoLabel = (): string => translate("toast.undo", "Undo");

export function createNotesStore(deps: NotesStoreDeps) {
  const repos = noteRepos(deps.db);
  const { notes: notesRepo, attachments: attachmentsRepo } = repos;
  const moveDeps = { ...deps, repos };

  // The search whose results `notes` holds.
  let fetchedQuery: string | undefined;
  const store = createStore(initialState, ({ get, set, operations }) => {
    /** Announces a committed change; its observers are told at the call. */
    const mutated = (change: NotesChange): void =>
      void operations.notesMutated(change).promise.catch(() => {});
    const reorder = (ids: string[]): void => mutated({ added: ids, deleted: ids });

    const pushUndo = (entry: UndoEntry): void => {
      const stack = [...get("undoStack"), entry];
      set("undoStack", stack.length > undoStackLimit ? stack.slice(stack.length - undoStackLimit) : stack);
    };
    const showToast = (request: ToastRequest): void => {
      const toast: Toast = { id: uuidv7(), message: request.message, hasUndo: request.hasUndo ?? false };
      if (request.actionLabel !== undefined) toast.actionLabel = request.actionLabel;
      if (request.durationMs !== undefined) toast.durationMs = request.durationMs;
      if (request.accent !== undefined) toast.accent = request.accent;
      set("toast", toast);
    };
    const undoToast = (message: string): void =>
      showToast({ message, actionLabel: undoLabel(), hasUndo: true });

    /** Patches the note's meta inside its write transaction, then announces `updated`. */
    async function patchMeta(id: string, patch: NoteMetaPatch): Promise<void> {
      await editNote(repos, id, (row) => ({ crdt_doc: patchNoteMeta(row.crdt_doc, patch) }));
      mutated({ updated: [id] });
    }

    async function setArchived(id: string, archived: boolean, missing: "fail" | "skip"): Promise<boolean> {
      const outcome = await editNote(
        repos,
        id,
        (row) =>
          (row.archived === 1) === archived
            ? undefined
            : { crdt_doc: patchNoteMeta(row.crdt_doc, { archived }) },
        missing,
      );
      if (!outcome?.written) return false;
      mutated({ updated: [id] });
      return true;
    }

    async function move(id: string, target: string | null | undefined): Promise<MoveResult | undefined> {
      const moved = await moveNoteTo(moveDeps, id, target);
      if (moved !== undefined) mutated({ added: [moved.newId], deleted: [id] });
      return moved;
    }

    return {
      // The ids of every match first, then the rows of the results shown: as many as were
      // shown before when the same search runs again after a change, else the first page.
      fetchNotes: {
        type: "async",
        concurrency: "switchLatest",
        execute: async (): Promise<FeedNoteRow[]> => {
          const query = get("searchQuery");
          const shown = query === fetchedQuery ? searchIdsRead(get("searchResultIds"), get("notes")) : 0;
          const ids = searchable(query) ? await notesRepo.searchIds(query) : [];
          const rows = await notesRepo.listByIds(ids.slice(0, Math.max(searchPageSize, shown)));
          if (get("searchQuery") !== query) return rows;
          fetchedQuery = query;
          set("searchResultIds", ids);
          set("notes", rows);
          return rows;
        },
      },

      loadMoreSearchResults: {
        type: "async",
        concurrency: "deduplicate",
        execute: async (): Promise<void> => {
          const ids = get("searchResultIds");
          const loaded = get("notes");
          const from = searchIdsRead(ids, loaded);
          if (from >= ids.length) return;
          const rows = await notesRepo.listByIds(ids.slice(from, from + searchPageSize));
          // A newer search (or a re-run after a change) replaced the results meanwhile.
          if (get("searchResultIds") !== ids || get("notes") !== loaded) return;
          set("notes", [...loaded, ...rows]);
        },
      },

      setSearchQuery: {
        type: "sync",
        execute: (query: string): void => {
          set("searchQuery", query);
          void operations.fetchNotes().promise.catch(() => {});
        },
      },

      notesMutated: {
        type: "async",
        concurrency: "enqueue",
        execute: async (change: NotesChange): Promise<void> => {
          if (searchable(get("searchQuery"))) void operations.fetchNotes().promise.catch(() => {});
          if ((change.deleted?.length ?? 0) > 0)
            void operations.cleanUpDeletedAttachments().promise.catch(() => {});
        },
      },

      cleanUpDeletedAttachments: {
        type: "async",
        concurrency: "enqueue",
        execute: async (): Promise<void> => {
          // A synced account's files go with the sync engine's push.
          if (!get("isLocalOnly")) return;
          try {
            for (const row of await attachmentsRepo.listPendingDeletion()) {
              await deps.deleteAttachment(row.id);
              await attachmentsRepo.deleteById(row.id);
            }
          } catch (e) {
            void logger.error(`cleanUpDeletedAttachments: ${errorMessage(e)}`);
          }
        },
      },

      createNote: {
        type: "async",
        concurrency: "enqueue",
        execute: async (note: NewNote): Promise<string> => {
          const account = await deps.accountRepo.get();
          if (account === undefined) throw new Error(notLoggedIn);
          const id = uuidv7();
          const now = Date.now();
          const createdAt = note.createdAt ?? now;
          const doc = patchNoteMeta(note.crdt_doc, { timestamp: createdAt });
          const written: string[] = [];
          try {
            const rows: AttachmentInsert[] = [];
            for (const a of note.attachments ?? []) {
              const attachmentId = uuidv7();
              written.push(attachmentId);
              await deps.writeAttachment(attachmentId, a.data);
              rows.push({
                id: attachmentId,
                note_id: id,
                mime_type: a.mimeType,
                width: a.width ?? null,
                height: a.height ?? null,
                filename: a.filename ?? null,
              });
            }
            await deps.db.transaction(async (tx) => {
              await notesRepo.withTx(tx).saveContent(
                {
                  id,
                  owner_user_id: account.user_id,
                  project_id: note.projectId ?? null,
                  type: "note",
                  created_at: createdAt,
                  updated_at: now,
                  crdt_doc: doc,
                },
                { markDirty: true },
              );
              const attachments = attachmentsRepo.withTx(tx);
              for (const row of rows) await attachments.insertPending(row);
            });
          } catch (e) {
            await removeWrittenFiles(written, deps.deleteAttachment);
            throw e;
          }
          mutated({ added: [id] });
          return id;
        },
      },

      updateNote: {
        type: "async",
        concurrency: "enqueue",
        execute: async ({ id, crdt_doc }: { id: string; crdt_doc: Uint8Array }): Promise<void> => {
          // Merged into what is stored, so that a change that came in while the editor prepared
          // its state (a sync merge, another operation) stays; nothing came in: the editor's state.
          await editNote(repos, id, (row) => ({
            crdt_doc: patchUpdate(row.crdt_doc, (doc) => Y.applyUpdate(doc, crdt_doc)),
          }));
          mutated({ updated: [id] });
        },
      },

      toggleTask: {
        type: "async",
        concurrency: "enqueue",
        execute: ({ id, isTask }: { id: string; isTask: boolean }) => patchMeta(id, { isTask }),
      },

      toggleDone: {
        type: "async",
        concurrency: "enqueue",
        execute: ({ id, isDone }: { id: string; isDone: boolean }) => patchMeta(id, { isDone }),
      },

      setReminder: {
        type: "async",
        concurrency: "enqueue",
        execute: ({ id, reminderAt }: { id: string; reminderAt: number }) => patchMeta(id, { reminderAt }),
      },

      clearReminder: {
        type: "async",
        concurrency: "enqueue",
        execute: (id: string) => patchMeta(id, { reminderAt: null }),
      },

      toggleArchived: {
        type: "async",
        concurrency: "enqueue",
        execute: async ({ id, archived }: { id: string; archived: boolean }): Promise<void> => {
          if (!(await setArchived(id, archived, "fail"))) return;
          const previous = !archived;
          pushUndo({
            description: archived ? "Archive note" : "Unarchive note",
            execute: async () => void (await setArchived(id, previous, "skip")),
          });
          undoToast(
            archived
              ? translate("toast.noteArchived", "Note archived")
              : translate("toast.noteUnarchived", "Note unarchived"),
          );
        },
      },

      archiveCompleted: {
        type: "async",
        concurrency: "enqueue",
        execute: async (filter: ArchiveFilter = {}): Promise<string[]> => {
          const done = await notesRepo.listTasks(true, {
            ...(filter.projectId !== undefined ? { projectId: filter.projectId } : {}),
            ...(filter.tags !== undefined ? { tags: [...filter.tags] } : {}),
            archived: false,
          });
          if (done.length === 0) return [];
          const now = Date.now();
          const archived: string[] = [];
          for (const { id } of done) {
            const outcome = await editNote(
              repos,
              id,
              (row) =>
                row.archived === 1
                  ? undefined
                  : { crdt_doc: patchNoteMeta(row.crdt_doc, { archived: true }), updated_at: now },
              "skip",
            );
            if (outcome?.written) archived.push(id);
          }
          if (archived.length > 0) mutated({ updated: archived });
          return archived;
        },
      },

      deleteNote: {
        type: "async",
        concurrency: "enqueue",
        execute: async (id: string): Promise<void> => {
          await deleteNoteLocally(repos, id);
          mutated({ deleted: [id] });
        },
      },

      moveNote: {
        type: "async",
        concurrency: "enqueue",
        execute: async ({
          id,
          targetProjectId,
        }: {
          id: string;
          targetProjectId: string | null;
        }): Promise<void> => {
          if (await hasPendingDownload(repos, id)) {
            showToast({
              message: translate(
                "toast.moveBlockedPendingDownload",
                "Can't move yet — attachments are still downloading.",
              ),
              hasUndo: false,
            });
            return;
          }
          const moved = await move(id, targetProjectId);
          if (moved === undefined) return;
          pushUndo({
            description: "Move note",
            execute: async () => void (await move(moved.newId, moved.fromProjectId)),
          });
          undoToast(translate("toast.noteMoved", "Note moved"));
        },
      },

      bumpToToday: {
        type: "async",
        concurrency: "enqueue",
        execute: async (id: string): Promise<void> => {
          const now = Date.now();
          const outcome = await editNote<{ createdAt: number; timestamp: number | null }>(
            repos,
            id,
            (row) => ({
              crdt_doc: patchNoteMeta(row.crdt_doc, { timestamp: now }),
              created_at: now,
              result: { createdAt: row.created_at, timestamp: readNoteMeta(row.crdt_doc).timestamp },
            }),
          );
          reorder([id]);
          const before = outcome!.result!;
          pushUndo({
            description: "Bump to today",
            execute: async () => {
              const undone = await editNote(
                repos,
                id,
                (row) => ({
                  crdt_doc: patchNoteMeta(row.crdt_doc, { timestamp: before.timestamp }),
                  created_at: before.createdAt,
                }),
                "skip",
              );
              if (undone?.written) reorder([id]);
            },
          });
          undoToast(translate("toast.bumpedToday", "Bumped to today"));
        },
      },

      fireDueReminders: {
        type: "async",
        concurrency: "enqueue",
        execute: async (): Promise<FiredReminder[]> => {
          const t = Date.now();
          // Read and rewritten in one transaction: a reminder moved or cleared meanwhile is not fired.
          const fired = await deps.db.transaction(async (tx) => {
            const notes = notesRepo.withTx(tx);
            const due = await notes.listDueReminders(t);
            for (const row of due) {
              const crdt_doc = patchNoteMeta(row.crdt_doc, { timestamp: t, reminderAt: null });
              await rewriteNote(notes, row, { crdt_doc, created_at: t, updated_at: t });
            }
            return due.map((row) => ({ id: row.id, title: reminderTitle(row.plaintext) }));
          });
          if (fired.length > 0) reorder(fired.map((f) => f.id));
          return fired;
        },
      },

      pushUndo: { type: "sync", execute: (entry: UndoEntry): void => pushUndo(entry) },

      showToast: { type: "sync", execute: (request: ToastRequest): void => showToast(request) },

      dismissToast: {
        type: "sync",
        execute: (id: string): void => {
          if (get("toast")?.id === id) set("toast", null);
        },
      },

      undo: {
        type: "async",
        concurrency: "enqueue",
        execute: async (): Promise<void> => {
          const stack = get("undoStack");
          const entry = stack[stack.length - 1];
          if (entry === undefined) return;
          set("undoStack", stack.slice(0, -1));
          if (get("toast")?.hasUndo) set("toast", null);
          try {
            await entry.execute();
          } catch (e) {
            void logger.error(`undo failed (${entry.description}): ${errorMessage(e)}`);
          }
        },
      },

      ...notesSessionOperations(deps, { get, set }),
    };
  });

  return Object.assign(store, { repositories: repos });
}

export type NotesStore = ReturnType<typeof createNotesStore>;
