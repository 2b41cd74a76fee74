// The records the notes store takes and holds.
import type { ApiClient } from "../../api/client";
import type { AccountRepository, AccountRow, DbAdapter, FeedNoteRow } from "../../db";

import type { Keychain } from "../device/keychain";

/** What `undo` can revert; the description goes to log lines only. */
export interface UndoEntry {
  description: string;
  execute: () => Promise<void>;
}

/** The one toast on screen. */
export interface Toast {
  id: string;
  message: string;
  actionLabel?: string;
  /** The toast offers `undo` (with its action label). */
  hasUndo: boolean;
  /** The toast host's default applies when absent. */
  durationMs?: number;
  /** The toast host's highlighted style. */
  accent?: boolean;
}

export type ToastRequest = Omit<Toast, "id" | "hasUndo"> & { hasUndo?: boolean };

export interface NewNoteAttachment {
  data: Uint8Array;
  mimeType: string;
  filename?: string | null;
  width?: number | null;
  height?: number | null;
}

export interface NewNote {
  /** The new note's whole document as one update. */
  crdt_doc: Uint8Array;
  /** Absent or null: the personal notes. */
  projectId?: string | null;
  createdAt?: number;
  attachments?: readonly NewNoteAttachment[];
}

/** Which notes `archiveCompleted` archives: the done tasks of a project (or all) with these tags. */
export interface ArchiveFilter {
  /** Absent: every project; null: the personal notes. */
  projectId?: string | null;
  tags?: readonly string[];
}

export interface FiredReminder {
  id: string;
  title: string;
}

/** The API client's part the store calls. */
export type NotesStoreApi = Pick<
  ApiClient,
  "appVersion" | "getVersionInfo" | "setSessionToken" | "validateSession"
>;

export interface NotesStoreDeps {
  db: DbAdapter;
  accountRepo: AccountRepository;
  api: NotesStoreApi;
  keychain: Pick<Keychain, "getDataKey">;
  /** Writes an attachment file under the account's attachments folder. */
  writeAttachment: (id: string, bytes: Uint8Array) => Promise<void>;
  /** Reads an attachment file; rejects when it is missing. */
  readAttachment: (id: string) => Promise<Uint8Array>;
  /** Removes an attachment file when it is there. */
  deleteAttachment: (id: string) => Promise<void>;
  /** A newer desktop version exists: start the update check. */
  onNewerVersion: (version: string) => void;
  /** The server says the session is no longer valid. */
  onSessionInvalid: () => void;
  /**
   * The saved session of this row resumes: called just before the store is marked logged in, whose
   * subscribers start the session's services (which then need not read the row again).
   */
  onSessionResumed?: (row: AccountRow) => void;
}

export interface NotesStoreState {
  /** The rows of the search results read so far: the first `searchResultIds`, in their order. */
  notes: FeedNoteRow[];
  /** Every note the current search finds, newest first. */
  searchResultIds: string[];
  searchQuery: string;
  /** A session is open (a server account or a local notebook). */
  isLoggedIn: boolean;
  isLocalOnly: boolean;
  /** Newest last. */
  undoStack: UndoEntry[];
  toast: Toast | null;
  /** This application is below the server's minimum client version; never set back. */
  clientOutdated: boolean;
}
