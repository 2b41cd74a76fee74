// The owners' names and shared projects among some projects, from the profile store's member
// profiles, which it loads for the projects it does not hold yet (a failure is only logged).
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import { useStoreValue } from "../../state/corvel-react";
import type { ProfileStore } from "../session/profileStore";
import { useProjectOwners, type ProjectOwners } from "./useProjectOwners";

export function useProfileProjectOwners(
  projectIds: readonly string[],
  profile: ProfileStore,
  currentUserId: string | null,
): ProjectOwners {
  const projectProfiles = useStoreValue(profile, "projectProfiles");
  return useProjectOwners(projectIds, {
    projectProfiles,
    currentUserId,
    ensure: (projectId) =>
      profile.operations
        .ensureProjectProfiles(projectId)
        .promise.catch(
          (e: unknown) => void logger.warn(`project profiles of ${projectId}: ${errorMessage(e)}`),
        ),
  });
}
