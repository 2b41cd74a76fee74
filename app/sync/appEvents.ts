// The application events: the one channel through which the sync engine and the session flows
// tell the rest of the application what happened. Raising an event is calling its operation;
// observing one is watching that operation's executions. The store lives as long as the page.
import { type AsyncOperation, createStore, type Store, type SyncOperation } from "../state/corvel";

/** What a local edit or a sync pass changed among the notes. */
export interface NotesChange {
  added?: readonly string[];
  updated?: readonly string[];
  /**
   * Of `updated`, the notes whose change left every column a filter reads but the tags as it
   * was: every feed whose filter names no tags holds them, or not, as before.
   */
  edited?: readonly string[];
  deleted?: readonly string[];
  profiles?: {
    /** The user's personal profile note changed. */
    personal?: boolean;
    /** Projects whose member profile notes changed. */
    projects?: readonly string[];
  };
}

export interface StorageUse {
  bytesUsed: number;
  bytesLimit: number;
}

/** A project key grant put aside because its signer is not verified. */
export interface RekeyDeferral {
  projectId: string;
  signerUserId: string;
  /** Empty when none was found. */
  signerEmail: string;
  /** Empty when not looked up. */
  signerFingerprint: string;
  reason: "unknown" | "changed";
}

/** A project key rotation not performed because some recipients are not verified. */
export interface RekeyHold {
  projectId: string;
  unverifiedRecipients: readonly { userId: string; email: string; fingerprint: string }[];
}

/** Each event with its argument. */
export interface AppEventArgs {
  connected: undefined;
  notesChanged: NotesChange;
  projectsChanged: undefined;
  storageChanged: StorageUse;
  invitationsChanged: undefined;
  /** The requester's e-mail address. */
  verificationRequested: string;
  sessionRevoked: undefined;
  loggedOut: undefined;
  /** A message the user must see. */
  syncError: string;
  rekeyDeferred: readonly RekeyDeferral[];
  rekeyHeld: readonly RekeyHold[];
}

export type AppEventName = keyof AppEventArgs;

export const appEventNames: readonly AppEventName[] = [
  "connected",
  "notesChanged",
  "projectsChanged",
  "storageChanged",
  "invitationsChanged",
  "verificationRequested",
  "sessionRevoked",
  "loggedOut",
  "syncError",
  "rekeyDeferred",
  "rekeyHeld",
];

/** The application's own reaction to each event; an event without one does nothing itself. */
export type AppEventReactions = {
  [N in AppEventName]?: (arg: AppEventArgs[N], signal: AbortSignal) => void | Promise<void>;
};

export interface AppEventsState {
  /** True from the end of opening an account until a logout starts. */
  storeReady: boolean;
}

export type AppEventOperations = {
  readonly [N in AppEventName]: AsyncOperation<AppEventArgs[N], void>;
} & {
  readonly setStoreReady: SyncOperation<boolean, void>;
};

export type AppEventsStore = Store<AppEventsState, AppEventOperations>;

/**
 * Makes an events store. Each event runs on its own "enqueue" lane, so the reactions to one
 * event run one after another in the order raised, while different events never wait for each
 * other. `reactions` is read at every call, so it may be filled in after the store is made.
 */
export function createAppEventsStore(reactions: AppEventReactions = {}): AppEventsStore {
  const store = createStore({ storeReady: false } as AppEventsState, ({ set }) => {
    const defs: Record<string, unknown> = {
      setStoreReady: { type: "sync", execute: (ready: boolean) => set("storeReady", ready) },
    };
    for (const name of appEventNames) {
      defs[name] = {
        type: "async",
        concurrency: "enqueue",
        execute: async (arg: unknown, signal: AbortSignal) => {
          const react = reactions[name] as ((a: unknown, s: AbortSignal) => void | Promise<void>) | undefined;
          await react?.(arg, signal);
        },
      };
    }
    return defs as Record<string, never>;
  });
  return store as unknown as AppEventsStore;
}

const pageReactions: AppEventReactions = {};
let pageStore: AppEventsStore | undefined;

/** The page-wide events store, made on first use and never replaced. */
export function getAppEventsStore(): AppEventsStore {
  return (pageStore ??= createAppEventsStore(pageReactions));
}

/** Gives the page-wide events their reactions, replacing any given before. */
export function setAppEventReactions(reactions: AppEventReactions): void {
  for (const name of appEventNames) delete pageReactions[name];
  Object.assign(pageReactions, reactions);
}
