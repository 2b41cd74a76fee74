// The frame's stores on the page: the session controller's accessors, read again at each use so an
// account switch is followed.
import { getKeyVerificationStore } from "../sharing/keyVerificationStore";
import * as session from "../stores/session/session";
import type { ShellStores } from "./shellStores";

export function pageShellStores(): ShellStores {
  return {
    appEvents: session.getAppEventsStore(),
    settings: session.getSettingsStore,
    sync: session.getSyncStore,
    notes: session.getNotesStore,
    ui: session.getUiStore,
    updateFlow: session.getUpdateFlow(),
    sidebar: {
      profile: session.getProfileStore,
      feed: session.getFeed,
      currentUserId: session.getCurrentUserId,
      keyVerification: getKeyVerificationStore,
      createNote: (note) => session.getNotesStore().operations.createNote(note).promise,
    },
  };
}
