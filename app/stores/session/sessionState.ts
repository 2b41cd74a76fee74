// What the session controller holds: the page-wide objects (made once, kept for the page's life)
// and the open account's stores, repositories and database handle (made by `initStore`, dropped by
// `teardownStore`), with the accessors through which the rest of the application reaches them.
import type { ApiClient } from "../../api/client";
import type {
  AccountRepository,
  AttachmentsRepository,
  DbAdapter,
  DraftsRepository,
  InvitationsRepository,
  NotesRepository,
  ProjectsRepository,
  TagsRepository,
} from "../../db";
import type { SyncEngine } from "../../sync/engine";

import { getAppEventsStore, type AppEventsStore } from "../../sync/appEvents";
import type { AttachmentSweep } from "../files/attachmentSweep";
import type { DeviceSettingsFile } from "../device/deviceSettingsFile";
import { createFeedRegistry, type FeedRegistry } from "../feeds/feedRegistry";
import type { FeedStore } from "../feeds/feedStore";
import type { Keychain } from "../device/keychain";
import type { NotesStore } from "../notes/notesStore";
import type { ProfileStore } from "./profileStore";
import type { RegistryFile } from "../device/registryFile";
import type { ReminderScheduler } from "../reminders/reminderScheduler";
import type { SettingsStore } from "../page/settingsStore";
import type { SyncStore } from "../../sync/syncStore";
import type { UiStore } from "../page/uiStore";
import { createUpdateFlow, type UpdateFlow } from "../page/updateFlow";

export const storeNotInitializedText = "Store not initialized. Call initStore() first.";

/** The items made by the first `initStore` and kept for the page's life. */
export interface PageItems {
  api?: ApiClient;
  registryFile?: RegistryFile;
  deviceSettingsFile?: DeviceSettingsFile;
  settingsStore?: SettingsStore;
  syncStore?: SyncStore;
}

/** The items of the open account, and of its logged-in session. */
export interface AccountItems {
  uiStore?: UiStore;
  db?: DbAdapter;
  accountRepo?: AccountRepository;
  draftsRepo?: DraftsRepository;
  attachmentsRepo?: AttachmentsRepository;
  notesRepo?: NotesRepository;
  tagsRepo?: TagsRepository;
  projectsRepo?: ProjectsRepository;
  invitationsRepo?: InvitationsRepository;
  keychain?: Keychain;
  attachmentsDir?: string;
  /** The attachments folder as listed at opening, and the removal of what no row names. */
  attachmentSweep?: AttachmentSweep;
  profileStore?: ProfileStore;
  notesStore?: NotesStore;
  /** Ends the notes store's `isLoggedIn` subscription. */
  unsubscribeLoggedIn?: () => void;
  currentUserId?: string;
  sessionStarted?: boolean;
  /** The session's start while it runs: `stop` cuts it short, `ended` settles when it has ended. */
  sessionStart?: { stop: AbortController; ended: Promise<void> };
  /** Remove the execution hooks on `notesMutated` and `profileMutated`. */
  unhookNotesMutated?: () => void;
  unhookProfileMutated?: () => void;
  reminderScheduler?: ReminderScheduler;
  syncEngine?: SyncEngine;
}

export const page: PageItems = {};
export const account: AccountItems = {};

/** Drops every item of the open account. */
export function clearAccountItems(): void {
  for (const key of Object.keys(account) as (keyof AccountItems)[]) delete account[key];
}

function required<T>(value: T | undefined): T {
  if (value === undefined) throw new Error(storeNotInitializedText);
  return value;
}

export const getNotesStore = (): NotesStore => required(account.notesStore);
export const getUiStore = (): UiStore => required(account.uiStore);
export const getSettingsStore = (): SettingsStore => required(page.settingsStore);
export const getSyncStore = (): SyncStore => required(page.syncStore);
export const getProfileStore = (): ProfileStore => required(account.profileStore);
export const getDb = (): DbAdapter => required(account.db);
export const getNotesRepo = (): NotesRepository => required(account.notesRepo);
export const getTagsRepo = (): TagsRepository => required(account.tagsRepo);
export const getProjectsRepo = (): ProjectsRepository => required(account.projectsRepo);
export const getAttachmentsRepo = (): AttachmentsRepository => required(account.attachmentsRepo);
export const getDraftsRepo = (): DraftsRepository => required(account.draftsRepo);
export const getAttachmentsDir = (): string => required(account.attachmentsDir);

export const getAccountRepo = (): AccountRepository | null => account.accountRepo ?? null;
export const getCurrentUserId = (): string | undefined => account.currentUserId;
export const getSyncEngine = (): SyncEngine | null => account.syncEngine ?? null;
export const getReminderScheduler = (): ReminderScheduler | null => account.reminderScheduler ?? null;

/** The page's API client; set by the page wiring before anything else runs. */
export function getApiClient(): ApiClient {
  if (page.api === undefined) throw new Error("API client not set up: wire the page first");
  return page.api;
}

const feedRegistry = createFeedRegistry(getNotesRepo);

// One update flow for the page; its offer goes to whichever UI store is current.
const updateFlow = createUpdateFlow({
  setUpdateAvailable: (offer) => account.uiStore?.operations.setUpdateAvailable(offer),
});

export const getUpdateFlow = (): UpdateFlow => updateFlow;
export const getFeedRegistry = (): FeedRegistry => feedRegistry;
export const getFeed = (name: string): FeedStore => feedRegistry.require(name);

export { getAppEventsStore, type AppEventsStore };
