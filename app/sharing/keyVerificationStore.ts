// When the key verification banner, its dialog and the verification toast show. The latest
// reports of the sync engine replace the earlier ones; a dismissal hides the banner for the people
// and keys it showed, for the life of the page, so that only a new person or a changed key brings
// it back. The toast shows a verification request only while no invitation waits: an invitation's
// dialog shows the inviter's fingerprint instead. The reports, the dialog and the request belong to
// the open account and go when it closes.
import { createStore } from "../state/corvel";
import { onAccountClosed } from "../stores/session/accountClosed";
import {
  type AppEventsStore,
  getAppEventsStore,
  type RekeyDeferral,
  type RekeyHold,
} from "../sync/appEvents";
import { dismissalKeys } from "./keyVerificationItems";

export interface KeyVerificationView {
  deferrals: readonly RekeyDeferral[];
  holds: readonly RekeyHold[];
  /** Dismissal keys, "<userId>:<fingerprint>". */
  dismissed: ReadonlySet<string>;
  dialogOpen: boolean;
  /** The e-mail of the user who asked to verify this user's key, while the toast shows. */
  requesterEmail: string | null;
  /** Whether the invitations table holds any row. */
  invitationsPresent: boolean;
}

const initialView: KeyVerificationView = Object.freeze({
  deferrals: [],
  holds: [],
  dismissed: new Set<string>(),
  dialogOpen: false,
  requesterEmail: null,
  invitationsPresent: false,
});

/** The banner shows while the dialog is closed and some current key is not dismissed. */
export function isBannerShown(view: KeyVerificationView): boolean {
  return !view.dialogOpen && dismissalKeys(view.deferrals, view.holds).some((k) => !view.dismissed.has(k));
}

export function createKeyVerificationStore() {
  return createStore({ view: initialView }, ({ get, update }) => {
    const patch = (change: (view: KeyVerificationView) => Partial<KeyVerificationView>) =>
      update("view", (view) => ({ ...view, ...change(view) }));
    const dismissCurrent = (view: KeyVerificationView): ReadonlySet<string> =>
      new Set([...view.dismissed, ...dismissalKeys(view.deferrals, view.holds)]);
    return {
      setDeferrals: {
        type: "sync",
        execute: (deferrals: readonly RekeyDeferral[]) => patch(() => ({ deferrals })),
      },
      setHolds: { type: "sync", execute: (holds: readonly RekeyHold[]) => patch(() => ({ holds })) },
      /** The banner's dismiss button. */
      dismissBanner: { type: "sync", execute: () => patch((view) => ({ dismissed: dismissCurrent(view) })) },
      /** The banner's verify button. */
      openDialog: {
        type: "sync",
        execute: () => patch((view) => ({ dismissed: dismissCurrent(view), dialogOpen: true })),
      },
      closeDialog: { type: "sync", execute: () => patch(() => ({ dialogOpen: false })) },
      requestVerification: {
        type: "sync",
        execute: (email: string) =>
          patch((view) => (view.invitationsPresent ? {} : { requesterEmail: email })),
      },
      closeToast: { type: "sync", execute: () => patch(() => ({ requesterEmail: null })) },
      /**
       * The account closed: its reports, the open dialog and the request are its own, and the next
       * account must neither see them nor record their people as its trusted contacts.
       */
      clearAccount: {
        type: "sync",
        execute: () => patch(() => ({ deferrals: [], holds: [], dialogOpen: false, requesterEmail: null })),
      },
      /** Told by the host of the views whenever the invitations table goes from empty to not or back. */
      setInvitationsPresent: {
        type: "sync",
        // Told on every mount of the views too: the same answer changes nothing, so that the views
        // reading the store are not drawn again.
        execute: (present: boolean) => {
          if (get("view").invitationsPresent === present) return;
          patch((view) => ({
            invitationsPresent: present,
            requesterEmail: present ? null : view.requesterEmail,
          }));
        },
      },
    };
  });
}

export type KeyVerificationStore = ReturnType<typeof createKeyVerificationStore>;

/** Feeds the store from the application events; answers the function that stops it. */
export function observeKeyVerificationEvents(
  events: AppEventsStore,
  store: KeyVerificationStore,
): () => void {
  const stops = [
    events.onExecution("rekeyDeferred", (_handle, deferrals) => store.operations.setDeferrals(deferrals)),
    events.onExecution("rekeyHeld", (_handle, holds) => store.operations.setHolds(holds)),
    events.onExecution("verificationRequested", (_handle, email) =>
      store.operations.requestVerification(email),
    ),
  ];
  return () => stops.forEach((stop) => stop());
}

let pageStore: KeyVerificationStore | undefined;

/**
 * The page-wide store, fed by the page-wide events from its first use on: what the first sync
 * reports waits for the sidebar that shows it. It holds one account's reports at a time.
 */
export function getKeyVerificationStore(): KeyVerificationStore {
  if (!pageStore) {
    const store = createKeyVerificationStore();
    observeKeyVerificationEvents(getAppEventsStore(), store);
    onAccountClosed(() => store.operations.clearAccount());
    pageStore = store;
  }
  return pageStore;
}
