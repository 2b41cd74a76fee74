// The feed the first screen shows, read before that screen is drawn: when the window opens on the
// notes, their screen then draws its cards in its first frame instead of mounting empty, loading
// and drawing again.
import type { Db } from "../state/tarnlet";
import { asNotesTab, tabView } from "../notes/notesTabs";
import { readProjectView } from "../stores/projectsOps";
import { createFeedLoader } from "./feedLoader";
import { fallbackTarget } from "./fallbackTarget";
import type { ShellStores } from "./shellStores";

// The paths of the screens; any other path leads to the fallback target.
const screenPaths = new Set(["/login", "/register", "/syncing", "/notes", "/settings"]);

/** The path the router will show for the address's fragment. */
export function firstScreenPath(hash: string, stores: ShellStores): string {
  const path = hash.replace(/^#/, "").split("?")[0] || "/";
  if (screenPaths.has(path)) return path;
  return fallbackTarget(stores.notes().get("isLoggedIn"), stores.sync().get("reconcile"));
}

/**
 * Loads the feed of the notes screen's tab when the window opens on the notes (true: that screen
 * reports itself drawn); else nothing.
 */
export async function loadFirstFeed(stores: ShellStores, stateDb: Db<any>, hash: string): Promise<boolean> {
  if (firstScreenPath(hash, stores) !== "/notes") return false;
  const loader = createFeedLoader({
    activeFeed: () => null,
    selection: () => readProjectView(stateDb),
    load: (view, filter) => stores.sidebar.feed(view).operations.load(filter).promise,
  });
  await loader.loadFeedView({ view: tabView(asNotesTab(stores.ui().get("notesTab"))) });
  return true;
}
