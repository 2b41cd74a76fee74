// Opening an account: builds the stores, repositories and features of the account the registry
// marks active (or of a given user id, or of the login database), resumes its saved session and
// marks the store ready. Idempotent while an account is open, and one run at a time; with no
// rollback, a failed run leaves what it built but no notes store, and the next run goes on from
// the first missing item.
import { errorMessage } from "../../api/errors";
import { checkedIdForPath } from "../../api/ids";
import { logger } from "../../host/logger";
import { markStartup } from "../../host/startupMarks";
import {
  AccountRepository,
  type AccountRow,
  AttachmentsRepository,
  composeDraftTarget,
  DraftsRepository,
  InvitationsRepository,
  NotesRepository,
  openDatabase,
  ProjectsRepository,
  ReconcileRepository,
  TagsRepository,
  withQueryTiming,
} from "../../db";
import { dataMinVersion, noteProjector } from "../../docs";
import { accountQueryPlanRunner, registerQueryPlanRunner } from "../../db/queryPlan";

import { accountDbFilename } from "../device/accountsRegistry";
import { getAppEventsStore } from "../../sync/appEvents";
import { accountAttachmentsDir, attachmentFileCallbacks } from "../files/attachmentFiles";
import { startAttachmentSweep } from "../files/attachmentSweep";
import { setDateLocale } from "../page/dateLabel";
import { DeviceSettingsFile } from "../device/deviceSettingsFile";
import { readDraft, setDraftsRepository } from "../files/draftAutosave";
import { createFeedStore } from "../feeds/feedStore";
import { Keychain } from "../device/keychain";
import { resolveLanguage } from "../page/language";
import { createNotesStore, type NotesStore } from "../notes/notesStore";
import { createProfileStore } from "./profileStore";
import { RegistryFile } from "../device/registryFile";
import { computeUnseenReleaseNotes } from "../page/releaseNotes";
import { requestPush, startSession, stopSession } from "./sessionRun";
import { account, getApiClient, getFeedRegistry, getUpdateFlow, page } from "./sessionState";
import { startPageTexts } from "../page/pageTexts";
import { createSettingsStore } from "../page/settingsStore";
import { stateDb } from "../features/stateDb";
import { createSyncStore } from "../../sync/syncStore";
import { createUiStore } from "../page/uiStore";

export const loginDbFileName = "qira_login.db";

/** The four feeds every account has, each a feed store of its own over the notes. */
export const accountFeedNames = ["notes", "todo", "done", "tag"] as const;

function webViewLanguage(): string | undefined {
  return typeof navigator === "undefined" ? undefined : navigator.language;
}

async function preparePage(): Promise<void> {
  account.uiStore ??= createUiStore();
  if (!page.settingsStore) {
    page.deviceSettingsFile ??= new DeviceSettingsFile();
    const settings = createSettingsStore(page.deviceSettingsFile);
    await settings.operations.load();
    page.settingsStore = settings;
  }
  await computeUnseenReleaseNotes({
    settings: page.settingsStore,
    deviceSettings: page.deviceSettingsFile,
    registry: page.registryFile,
  });
  const language = resolveLanguage(page.settingsStore.get("state").langPref, webViewLanguage());
  await startPageTexts(language);
  setDateLocale(language);
}

async function openAccountDatabase(userId: string | undefined): Promise<void> {
  // The user id names the database file and the attachments folder, and it came from the server.
  const fileName = userId === undefined ? loginDbFileName : accountDbFilename(checkedIdForPath(userId));
  // The data key is read from the credential store while the database opens.
  if (!account.keychain) {
    account.keychain = new Keychain(userId);
    if (userId !== undefined) account.keychain.readAhead();
  }
  account.attachmentsDir ??= await accountAttachmentsDir(userId);
  // Listed while the database opens: nothing of the account writes to the folder yet.
  account.attachmentSweep ??= startAttachmentSweep(account.attachmentsDir);
  const raw = await openDatabase(fileName);
  account.db ??= withQueryTiming(raw);
  registerQueryPlanRunner(accountQueryPlanRunner(raw));
  const db = account.db;
  account.accountRepo ??= new AccountRepository(db);
  if (!account.draftsRepo) {
    account.draftsRepo = new DraftsRepository(db);
    setDraftsRepository(account.draftsRepo);
  }
  account.attachmentsRepo ??= new AttachmentsRepository(db);
}

function registerFeeds(notesRepo: NotesRepository): void {
  const registry = getFeedRegistry();
  for (const name of accountFeedNames) {
    if (!registry.has(name)) registry.register(name, createFeedStore(notesRepo));
  }
}

function bindFeatures(): void {
  const { db, projectsRepo, notesRepo, attachmentsRepo, accountRepo, invitationsRepo } = account;
  const api = getApiClient();
  stateDb.ops.projects.bindProjectStorage({
    db: db!,
    projectsRepo: projectsRepo!,
    notesRepo: notesRepo!,
    attachmentsRepo: attachmentsRepo!,
    getUserId: () => account.currentUserId,
    onMutated: requestPush,
    onNotesRemoved: (ids) => {
      void account.notesStore?.operations.notesMutated({ deleted: [...ids] }).promise.catch(() => {});
    },
  });
  stateDb.ops.projects.loadProjects();
  stateDb.ops.sessions.bindSessionsClient({ api, accountRepo: accountRepo! });
  stateDb.ops.invitations.bindInvitationStorage({
    db: db!,
    invitationsRepo: invitationsRepo!,
    accountRepo: accountRepo!,
    projectsRepo: projectsRepo!,
    notesRepo: notesRepo!,
    api,
    onAccepted: () => {
      requestPush();
      void account.profileStore?.operations.load().promise.catch(() => {});
      // The accepted project shows at once (as "Loading..." until the pass brings its name).
      stateDb.ops.projects.loadProjects();
    },
  });
}

function createAccountNotesStore(): NotesStore {
  const files = attachmentFileCallbacks(account.attachmentsDir!, {
    makeFolder: "once",
    removeOnlyExisting: true,
  });
  // The row a saved session resumed from, for the start of its services, taken by the login
  // change that follows; a sign-in in the same store later hands none, and the start reads it.
  let resumed: AccountRow | undefined;
  const store = createNotesStore({
    db: account.db!,
    accountRepo: account.accountRepo!,
    api: getApiClient(),
    keychain: account.keychain!,
    ...files,
    onNewerVersion: () => void getUpdateFlow().checkForUpdate(),
    onSessionInvalid: () =>
      void getAppEventsStore()
        .operations.sessionRevoked()
        .promise.catch(() => {}),
    onSessionResumed: (row) => {
      resumed = row;
    },
  });
  stateDb.ops.guide.bindGuideStorage({
    createNote: (note) => store.operations.createNote(note).promise,
  });
  account.unsubscribeLoggedIn = store.subscribe("isLoggedIn", ({ data }) => {
    const row = resumed;
    resumed = undefined;
    void (data ? startSession(row) : stopSession());
  });
  return store;
}

async function restoreComposeDraft(): Promise<void> {
  const draft = await readDraft(composeDraftTarget);
  if (draft === null) return;
  try {
    account.uiStore!.operations.restoreComposeDraft(draft);
  } catch (e) {
    // A damaged draft must not keep the account from opening; the composer starts empty.
    void logger.warn(`compose draft not restored: ${errorMessage(e)}`);
  }
}

// The run under way, so that a second call waits for it instead of building a second account.
let opening: Promise<NotesStore> | undefined;

/** Opens the account of `userId`, else the registry's active one, else the login database. */
export function initStore(userId?: string): Promise<NotesStore> {
  const before = opening;
  const open = (): Promise<NotesStore> =>
    account.notesStore ? Promise.resolve(account.notesStore) : openAccount(userId);
  // With none under way the open starts at once: its first commands leave before the caller goes on.
  const run = before === undefined ? open() : before.catch(() => {}).then(open);
  opening = run;
  const clear = () => {
    if (opening === run) opening = undefined;
  };
  run.then(clear, clear);
  return run;
}

/**
 * Resolves once no open is under way, however it ended: a teardown waits for it, so that the open
 * never goes on building into an account that was cleared and a database that was closed.
 */
export async function openingSettled(): Promise<void> {
  while (opening) await opening.catch(() => {});
}

/**
 * A step after the notes store was built failed: the store goes (with its session, should one have
 * started), so that the next `initStore` builds it again and raises "store ready"; everything
 * built before it stays.
 */
async function dropNotesStore(store: NotesStore): Promise<void> {
  account.unsubscribeLoggedIn?.();
  delete account.unsubscribeLoggedIn;
  stateDb.ops.guide.unbindGuideStorage();
  await stopSession();
  await store.settled();
  if (account.notesStore === store) delete account.notesStore;
}

async function openAccount(userId: string | undefined): Promise<NotesStore> {
  markStartup("initStore");
  page.registryFile ??= new RegistryFile();
  const registry = page.registryFile;
  // The page's settings and texts are read while the account's database opens and its key is read.
  await Promise.all([
    preparePage().then(() => markStartup("page prepared")),
    (async () => openAccountDatabase(userId ?? (await registry.read()).active ?? undefined))(),
  ]);
  page.syncStore ??= createSyncStore();
  const db = account.db!;
  account.notesRepo ??= new NotesRepository(db, noteProjector, dataMinVersion);
  account.tagsRepo ??= new TagsRepository(db);
  registerFeeds(account.notesRepo);
  account.projectsRepo ??= new ProjectsRepository(db);
  account.invitationsRepo ??= new InvitationsRepository(db);
  account.profileStore ??= createProfileStore(
    db,
    account.notesRepo,
    account.projectsRepo,
    account.accountRepo!,
    () => account.currentUserId,
  );
  bindFeatures();
  // The folder is listed before the notes store, the first that can write into it, exists.
  await account.attachmentSweep!.listed;
  const store = createAccountNotesStore();
  account.notesStore = store;

  // The compose draft is read while the session resumes, which waits for the account's key. A
  // failure to read it fails the run where it is awaited below.
  const draftRestored = restoreComposeDraft();
  draftRestored.catch(() => {});
  try {
    await store.operations.resumeSession();
    markStartup("session resumed");
    const [planned] = await Promise.all([
      store.get("isLoggedIn") && new ReconcileRepository(db).hasPending(),
      draftRestored,
    ]);
    if (planned) page.syncStore.operations.setReconcilePhase("projects");
  } catch (e) {
    await draftRestored.catch(() => {});
    await dropNotesStore(store);
    throw e;
  }
  getAppEventsStore().operations.setStoreReady(true);
  markStartup("store ready");
  void account.attachmentSweep!.run(account.attachmentsRepo!);
  if (userId === undefined && store.get("isLoggedIn"))
    void store.operations.confirmSession().promise.catch(() => {});
  return store;
}
