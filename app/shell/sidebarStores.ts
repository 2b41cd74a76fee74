// What the sidebar reads and runs beyond the frame's stores: the account's profile store, its
// feeds and its user, the key verification store, and the notes store's create.
import type { KeyVerificationStore } from "../sharing/keyVerificationStore";
import type { FeedStore } from "../stores/feeds/feedStore";
import type { NewNote } from "../stores/notes/notesStoreTypes";
import type { ProfileStore } from "../stores/session/profileStore";
import type { FeedView } from "../stores/page/uiStore";

export interface SidebarStores {
  profile: () => ProfileStore;
  feed: (view: FeedView) => Pick<FeedStore, "operations">;
  currentUserId: () => string | undefined;
  keyVerification: () => KeyVerificationStore;
  createNote: (note: NewNote) => Promise<unknown>;
}
