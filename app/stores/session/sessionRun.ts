// The logged-in part of an account's life: the services a session starts (the hooks on the
// stores' change announcements, the counts, the re-evaluation of parked data, the reminder
// scheduler and, for a server account, the sync engine) and stops again.
import { noteProjector, reevaluatePendingNotes } from "../../docs";
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import { markStartup } from "../../host/startupMarks";
import {
  type AccountRepository,
  type AccountRow,
  AttachmentReevalRepository,
  type DbAdapter,
  NoteReevalRepository,
  NotesRepository,
  PendingKeyRepository,
  type ProjectsRepository,
  ReconcileRepository,
  reevaluatePendingAttachments,
} from "../../db";
import { isAbortError } from "../../state/corvel";
import { createSyncEngine } from "../../sync/engine";

import { getAppEventsStore, type NotesChange } from "../../sync/appEvents";
import { attachmentFileCallbacks } from "../files/attachmentFiles";
import { afterFirstScreen } from "./firstScreen";
import { raiseReminderNotifications } from "../reminders/reminderNotifications";
import type { NotesStore } from "../notes/notesStore";
import type { ProfileStore } from "./profileStore";
import { createReminderScheduler, type ReminderScheduler } from "../reminders/reminderScheduler";
import { createReminderTimers } from "../reminders/reminderTimers";
import { account, getApiClient, getFeedRegistry, page } from "./sessionState";
import { stateDb } from "../features/stateDb";
import { wsFactory } from "./wsFactory";

/** Settles with the operation; a run that a newer call replaced counts as done. */
async function settled(handle: PromiseLike<unknown>): Promise<void> {
  try {
    await handle;
  } catch (e) {
    if (!isAbortError(e)) throw e;
  }
}

/** Starts an operation in the background; its failure is logged by the store, not here. */
function background(handle: { promise: Promise<unknown> }): void {
  void handle.promise.catch(() => {});
}

/** Asks the running sync engine to push, without waiting. */
export function requestPush(): void {
  void account.syncEngine?.pushPending().catch(() => {});
}

function refreshCounts(): void {
  const profile = account.profileStore;
  if (!profile) return;
  background(profile.operations.loadNoteCount());
  background(profile.operations.loadReminderCount());
}

/** Hands a change of the notes to the feeds, then reloads the counts (not waited for). */
export async function applyNotesChange(change: NotesChange): Promise<void> {
  await getFeedRegistry().routeNotesChange(change);
  refreshCounts();
}

/** Reloads every feed's newest page, then the counts (after an import). */
export async function refreshFeedsAndCounts(): Promise<void> {
  await getFeedRegistry().resetAllToLatest();
  refreshCounts();
}

function startReminderScheduler(notesRepo: NotesRepository): ReminderScheduler {
  const notesStore = account.notesStore!;
  const scheduler: ReminderScheduler = createReminderScheduler({
    notesRepo,
    adapter: createReminderTimers({ onFire: () => void scheduler.reconcile() }),
    fireDueReminders: () => notesStore.operations.fireDueReminders(),
    onFired: (fired) => raiseReminderNotifications(fired),
  });
  void scheduler.reconcile();
  return scheduler;
}

/** Settles when `work` does, or at once when `signal` aborts. */
function untilAborted(work: Promise<void>, signal: AbortSignal): Promise<void> {
  return new Promise((resolve) => {
    signal.addEventListener("abort", () => resolve(), { once: true });
    void work.then(resolve);
  });
}

interface SessionParts {
  db: DbAdapter;
  accountRepo: AccountRepository;
  notesStore: NotesStore;
  profileStore: ProfileStore;
  projectsRepo: ProjectsRepository;
}

/**
 * Starts the services of a logged-in session, once per logged-in period. A `stopSession` while it
 * runs (a logout, an account switch or deletion, a teardown) stops it at its next step, and the
 * stop waits for that: no step of it reaches a closed database, and it starts nothing more.
 * `resumed`: the account row the login was resumed from just now, if it was (else it is read).
 */
export async function startSession(resumed?: AccountRow): Promise<void> {
  const { db, accountRepo, notesStore, profileStore, projectsRepo } = account;
  if (account.sessionStarted || !db || !accountRepo || !notesStore || !profileStore || !projectsRepo) return;
  account.sessionStarted = true;

  account.unhookNotesMutated = notesStore.onExecution("notesMutated", (_handle, change) => {
    requestPush();
    void applyNotesChange(change);
    void account.reminderScheduler?.reconcile();
  });
  account.unhookProfileMutated = profileStore.onExecution("profileMutated", () => requestPush());

  const stop = new AbortController();
  const parts = { db, accountRepo, notesStore, profileStore, projectsRepo };
  const run = startServices(stop.signal, parts, resumed);
  account.sessionStart = { stop, ended: run.then(noop, noop) };
  try {
    await run;
  } catch (error) {
    // Cut short by the session's end: what is left of it is no longer wanted.
    if (!stop.signal.aborted) throw error;
    if (!isAbortError(error)) void logger.info(`session.startSession: stopped: ${errorMessage(error)}`);
  } finally {
    if (account.sessionStart?.stop === stop) delete account.sessionStart;
  }
}

function noop(): void {}

async function startServices(
  signal: AbortSignal,
  parts: SessionParts,
  resumed: AccountRow | undefined,
): Promise<void> {
  const { db, accountRepo, notesStore, profileStore, projectsRepo } = parts;
  // Every step goes on only while the session lasts.
  const step = async <T>(work: PromiseLike<T>): Promise<T> => {
    const value = await work;
    signal.throwIfAborted();
    return value;
  };

  const notesRepo = new NotesRepository(db, noteProjector);
  const reevalRepo = new NoteReevalRepository(db);
  const attachmentReevalRepo = new AttachmentReevalRepository(db);
  markStartup("session start");
  const row = resumed ?? (await step(accountRepo.get()));
  if (row) account.currentUserId = row.user_id;

  // What the sidebar shows, read together.
  await step(
    Promise.all([
      settled(profileStore.operations.load()),
      settled(profileStore.operations.loadNoteCount()),
      settled(profileStore.operations.loadReminderCount()),
    ]),
  );
  markStartup("session profile and counts");
  stateDb.ops.projects.loadProjects();

  // The rest is not on the first screen: it waits until that screen is drawn.
  await step(untilAborted(afterFirstScreen(), signal));
  markStartup("session after first screen");
  // The account's figures include its fingerprint, whose key derivation holds the script thread.
  await step(settled(profileStore.operations.loadAccount()));

  const currentVersion = getApiClient().appVersion ?? "0.0.0";
  const result = await step(
    reevaluatePendingNotes({ db, reevalRepo, notesRepo, projectsRepo, currentVersion }),
  );
  if (result.notes.length > 0) void applyNotesChange({ updated: result.notes });
  if (result.projects.length > 0 || result.profiles.length > 0) stateDb.ops.projects.loadProjects();
  if (result.profiles.length > 0) background(profileStore.operations.load());
  await step(reevaluatePendingAttachments({ attachmentReevalRepo, currentVersion }));
  markStartup("session re-evaluated");

  account.reminderScheduler = startReminderScheduler(notesRepo);

  if (notesStore.get("isLocalOnly")) {
    background(notesStore.operations.checkClientVersion());
    background(notesStore.operations.cleanUpDeletedAttachments());
    return;
  }
  startSyncEngine();
}

/** Starts the sync engine of a server session, at most one at a time. */
export function startSyncEngine(): void {
  const { db, accountRepo, attachmentsRepo, projectsRepo, invitationsRepo, attachmentsDir } = account;
  const syncStore = page.syncStore;
  if (account.syncEngine || !db || !accountRepo) return;
  if (!attachmentsRepo || !projectsRepo || !invitationsRepo || attachmentsDir === undefined || !syncStore)
    return;

  stateDb.ops.invitations.loadInvitations();
  const api = getApiClient();
  const engine = createSyncEngine({
    api,
    db,
    notesRepo: new NotesRepository(db, noteProjector),
    reevalRepo: new NoteReevalRepository(db),
    attachmentReevalRepo: new AttachmentReevalRepository(db),
    reconcileRepo: new ReconcileRepository(db),
    pendingKeyRepo: new PendingKeyRepository(db),
    accountRepo,
    syncStore,
    attachmentsRepo,
    projectsRepo,
    invitationsRepo,
    ...attachmentFileCallbacks(attachmentsDir, { makeFolder: "always", removeOnlyExisting: false }),
    wsFactory,
    checkSession: () => api.validateSession(),
    events: getAppEventsStore().operations,
  });
  account.syncEngine = engine;
  engine.start();
  void engine.hasPendingReconcile().then(
    (pending) => {
      if (!pending) return;
      engine.drainReconcile().catch((e: unknown) => {
        void logger.error(`reconcile drain failed: ${errorMessage(e)}`);
      });
    },
    () => {},
  );
}

/** Stops the services of the logged-in session. */
export async function stopSession(): Promise<void> {
  account.sessionStarted = false;
  const start = account.sessionStart;
  delete account.sessionStart;
  start?.stop.abort();
  account.unhookProfileMutated?.();
  account.unhookNotesMutated?.();
  delete account.unhookProfileMutated;
  delete account.unhookNotesMutated;
  // A start under way ends at its next step; only then is nothing more of the session to come.
  await start?.ended;
  const scheduler = account.reminderScheduler;
  delete account.reminderScheduler;
  await scheduler?.dispose();
  const engine = account.syncEngine;
  delete account.syncEngine;
  await engine?.stop();
  account.accountRepo?.clearDataKey();
}
