// The feed loader and the project membership over the window's stores, for the sidebar and the
// notes screen.
import { useMemo } from "react";
import { useDb } from "../state/tarnlet-react";
import { readProjectView } from "../stores/projectsOps";
import { useProfileProjectOwners } from "../stores/useProfileProjectOwners";
import type { ProjectOwners } from "../stores/useProjectOwners";
import { createFeedLoader, type FeedLoader } from "./feedLoader";
import { useShellStores } from "./shellStores";

export function useFeedLoader(): FeedLoader {
  const { ui, sidebar } = useShellStores();
  const db = useDb();
  return useMemo(
    () =>
      createFeedLoader({
        activeFeed: () => ui().get("activeFeed"),
        selection: () => readProjectView(db),
        load: (view, filter) => sidebar.feed(view).operations.load(filter).promise,
      }),
    [ui, sidebar, db],
  );
}

/** The owners' names, the shared projects among `projectIds` and the current user. */
export function useProjectMembership(projectIds: readonly string[]): ProjectOwners {
  const { sidebar } = useShellStores();
  return useProfileProjectOwners(projectIds, sidebar.profile(), sidebar.currentUserId() ?? null);
}
