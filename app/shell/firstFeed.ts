// The window's first screen, settled before it is drawn: an address that names no screen is
// replaced by the fallback target (as the router would, one render later), and when the window
// opens on the notes their feed is read, so that their screen draws its cards at once instead of
// mounting empty, loading and drawing again.
import type { Db } from "../state/tarnlet";
import { asNotesTab, tabView } from "../notes/screen/notesTabs";
import { readProjectView } from "../stores/features/projectsOps";
import { createFeedLoader } from "../stores/feeds/feedLoader";
import { fallbackTarget } from "./fallbackTarget";
import type { ShellStores } from "./shellStores";

// The paths of the screens; any other path leads to the fallback target.
const screenPaths = new Set(["/login", "/register", "/syncing", "/notes", "/settings"]);

/** Where the window opens: the address's own screen, else the fallback target. */
export interface FirstScreenAddress {
  /** The address's fragment, "#/notes" or "" say. */
  hash: string;
  /** Replaces the address's fragment (the history entry is replaced, not added). */
  replace: (hash: string) => void;
}

/**
 * Settles the address of the first screen and, when that is the notes, loads the feed of their
 * tab (true: that screen reports itself drawn).
 */
export async function prepareFirstScreen(
  stores: ShellStores,
  stateDb: Db<any>,
  address: FirstScreenAddress,
): Promise<boolean> {
  let path = address.hash.replace(/^#/, "").split("?")[0] || "/";
  if (!screenPaths.has(path)) {
    path = fallbackTarget(stores.notes().get("isLoggedIn"), stores.sync().get("reconcile"));
    address.replace(`#${path}`);
  }
  if (path !== "/notes") return false;
  const loader = createFeedLoader({
    activeFeed: () => null,
    selection: () => readProjectView(stateDb),
    load: (view, filter) => stores.sidebar.feed(view).operations.load(filter).promise,
  });
  await loader.loadFeedView({ view: tabView(asNotesTab(stores.ui().get("notesTab"))) });
  return true;
}
