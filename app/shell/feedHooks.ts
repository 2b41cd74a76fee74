// The feed loader and the project membership over the frame's stores, for the sidebar.
import { useFeedLoader as useStoresFeedLoader, type FeedLoader } from "../stores/feeds/feedLoader";
import { useProfileProjectOwners } from "../stores/features/useProfileProjectOwners";
import type { ProjectOwners } from "../stores/features/useProjectOwners";
import { useShellStores } from "./shellStores";

export function useFeedLoader(): FeedLoader {
  const { ui, sidebar } = useShellStores();
  return useStoresFeedLoader(ui, sidebar.feed);
}

/** The owners' names, the shared projects among `projectIds` and the current user. */
export function useProjectMembership(projectIds: readonly string[]): ProjectOwners {
  const { sidebar } = useShellStores();
  return useProfileProjectOwners(projectIds, sidebar.profile(), sidebar.currentUserId() ?? null);
}
