// The sync engine's records: what it is given, the state every step receives, and the socket it
// talks to the server through.
import type { ApiClient } from "../api/client";
import type { SessionState } from "../api/transport";
import type {
  AccountRepository,
  AttachmentReevalRepository,
  AttachmentsRepository,
  DbAdapter,
  InvitationsRepository,
  NoteReevalRepository,
  NotesRepository,
  PendingKeyRepository,
  ProjectsRepository,
  ReconcileRepository,
} from "../db";
import type { AppEventArgs, AppEventName, NotesChange } from "./appEvents";
import type { ConnectionState, ReconcilePhase } from "./syncStore";

/** What a web socket factory hands back: byte messages, open and close; an error closes it. */
export interface SyncSocket {
  onMessage(handler: (bytes: Uint8Array) => void): void;
  onOpen(handler: () => void): void;
  onClose(handler: () => void): void;
  /** Throws when the socket is not open. */
  send(bytes: Uint8Array): void;
  close(): void;
}

export type WsFactory = (url: string) => SyncSocket;

/** The events the engine raises; it calls only those present. */
export type SyncEventName = Exclude<AppEventName, "loggedOut">;
export type SyncEvents = {
  readonly [N in SyncEventName]?: (arg: AppEventArgs[N]) => unknown;
};

/** The part of the sync status store the engine writes. */
export interface SyncStatusWriter {
  setConnection(state: ConnectionState): unknown;
  setReconcilePhase(phase: ReconcilePhase): unknown;
  setNotesProgress(progress: { hydrated: number; total: number }): unknown;
  setAttachmentProgress(progress: { downloaded: number; total: number }): unknown;
}

export interface SyncEngineDeps {
  api: ApiClient;
  db: DbAdapter;
  notesRepo: NotesRepository;
  projectsRepo: ProjectsRepository;
  attachmentsRepo: AttachmentsRepository;
  accountRepo: AccountRepository;
  pendingKeyRepo: PendingKeyRepository;
  reconcileRepo: ReconcileRepository;
  invitationsRepo: InvitationsRepository;
  reevalRepo: NoteReevalRepository;
  attachmentReevalRepo: AttachmentReevalRepository;
  syncStore: { operations: SyncStatusWriter };
  readAttachment(attachmentId: string): Promise<Uint8Array>;
  writeAttachment(attachmentId: string, bytes: Uint8Array): Promise<void>;
  deleteAttachment(attachmentId: string): Promise<void>;
  wsFactory?: WsFactory;
  checkSession(): Promise<SessionState>;
  events: SyncEvents;
}

/** The per-engine state handed to every step. */
export interface SyncContext {
  readonly deps: SyncEngineDeps;
  /** The server clock reached by this engine's last completed pull (0 at creation). */
  lastSyncedClock: number;
  /** The account's published public key was confirmed (or replaced) by this engine. */
  pqKeyChecked: boolean;
  /** A reconcile is to run at the end of the next sync pass. */
  reconcileRequested: boolean;
  rekeyDeferredActive: boolean;
  rekeyHeldActive: boolean;
}

export interface PendingSummary {
  notes: number;
  projects: number;
  attachments: number;
}

/** Timers as the engine uses them; tests hand in a virtual clock. */
export interface TimerSource {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export const realTimers: TimerSource = {
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

/** The steps a sync pass and a nudge pull run (the table in steps.ts). */
export interface SyncSteps {
  /** Sends the local changes. */
  pushLocalChanges(ctx: SyncContext): Promise<NotesChange>;
  /**
   * Fetches and applies what the server has past `lastSyncedClock`; reports what its pages wrote
   * itself, once committed, and answers the rest.
   */
  pullRemote(ctx: SyncContext): Promise<NotesChange>;
  /** Fetches the attachments still missing locally; reports its changes itself. */
  retryPendingDownloads(ctx: SyncContext): Promise<NotesChange | void>;
  /** Runs the stored reconcile plan. */
  runReconcile(ctx: SyncContext): Promise<void>;
}
