// Test and fixture support: the sidebar's stores over stand-ins, a state database with projects
// and invitations, and an events store. Not part of the product.
import { createKeyVerificationStore, observeKeyVerificationEvents } from "../sharing/keyVerificationStore";
import { invitations } from "../stores/features/invitationsFeature";
import type { Invitation } from "../stores/features/invitationsTables";
import { createStore } from "../state/corvel";
import { createDb } from "../state/tarnlet";
import { createAppEventsStore } from "../sync/appEvents";
import type { NoteFilter } from "../db/noteFilter";
import type { NewNote } from "../stores/notes/notesStoreTypes";
import { initialProfileState, type ProjectProfile, type ProfileStore } from "../stores/session/profileStore";
import { projects } from "../stores/features/projectsFeature";
import { createSettingsStore } from "../stores/page/settingsStore";
import { createSyncStore } from "../sync/syncStore";
import { createUiStore, type FeedView } from "../stores/page/uiStore";
import type { DeviceSettingsFile } from "../stores/device/deviceSettingsFile";
import type { ShellStores } from "./shellStores";

/** An open invitation from a trusted inviter. */
export const sampleInvitation: Invitation = Object.freeze({
  invitationId: "i1",
  projectId: "q1",
  invitedBy: "ann",
  invitedByEmail: "ann@example.com",
  inviterFingerprint: "3f2a",
  inviterTrust: "trusted",
  projectName: "Family recipes",
  inviterDisplayName: "Ann",
  createdAt: 1,
  status: "open",
});

export function sidebarStateDb() {
  return createDb({ features: { projects, invitations } });
}

export interface StandInOptions {
  reminderCount?: number;
  /** Project id to the number of its member profiles. */
  members?: Record<string, number>;
  /** Each feed load; the default resolves at once. */
  load?: (view: FeedView, filter: NoteFilter | null) => Promise<unknown>;
  createNote?: (note: NewNote) => Promise<unknown>;
  setName?: (name: string) => Promise<void>;
  /** The settings file's values (theme, language); none by default. */
  settingsFile?: (key: string) => string | undefined;
}

function profileStandIn({ reminderCount = 0, members = {}, setName }: StandInOptions): ProfileStore {
  return createStore(
    {
      state: { ...initialProfileState, name: "Bo", loaded: true, reminderCount },
      projectProfiles: new Map(),
    },
    ({ update }) => ({
      ensureProjectProfiles: {
        type: "async",
        concurrency: "enqueue",
        execute: async (projectId: string) => {
          const count = members[projectId] ?? 1;
          const list: ProjectProfile[] = Array.from({ length: count }, (_, i) => ({
            userId: `user-${i}`,
            name: `Member ${i}`,
            projectOrder: [],
          }));
          update("projectProfiles", (held) => new Map(held).set(projectId, list));
          return list;
        },
      },
      setName: {
        type: "async",
        concurrency: "enqueue",
        execute: async (name: string) => {
          await setName?.(name);
        },
      },
    }),
  ) as unknown as ProfileStore;
}

function feedStandIn(view: FeedView, load: StandInOptions["load"]) {
  return createStore({}, () => ({
    load: {
      type: "async",
      concurrency: "cancelPrevious",
      execute: async (filter: NoteFilter | null) => {
        await load?.(view, filter);
      },
    },
  }));
}

/** The frame's stores with the sidebar's over stand-ins; the settings file is none. */
export function sidebarShellStores(options: StandInOptions = {}) {
  const appEvents = createAppEventsStore();
  appEvents.operations.setStoreReady(true);
  const settings = createSettingsStore({
    get: async (key: string) => options.settingsFile?.(key),
    set: async () => undefined,
  } as unknown as DeviceSettingsFile);
  void settings.operations.load();
  const sync = createSyncStore();
  const ui = createUiStore();
  const profile = profileStandIn(options);
  const keyVerification = createKeyVerificationStore();
  observeKeyVerificationEvents(appEvents, keyVerification);
  const feeds = new Map(
    (["notes", "todo", "done", "tag"] as const).map((v) => [v, feedStandIn(v, options.load)]),
  );
  const stores = {
    appEvents,
    settings: () => settings,
    sync: () => sync,
    notes: () => {
      throw new Error("the sidebar reads no notes store state");
    },
    ui: () => ui,
    updateFlow: { installUpdate: async () => undefined },
    sidebar: {
      profile: () => profile,
      feed: (view: FeedView) => feeds.get(view)!,
      currentUserId: () => "user-0",
      keyVerification: () => keyVerification,
      createNote: options.createNote ?? (async () => "note"),
    },
  } as unknown as ShellStores;
  return { stores, appEvents, ui, profile, keyVerification };
}
