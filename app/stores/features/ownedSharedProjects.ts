// The shared projects a user owns: they must be handed over or emptied before the account can go.
import type { ApiClient } from "../../api/client";
import { HttpError } from "../../api/errors";

export interface NamedProject {
  id: string;
  name: string;
}

/**
 * The projects in which the user is an owner and which have other members, in the given order.
 * A project whose members the server refuses (403) or no longer knows (404) is skipped; any other
 * failure fails the check.
 */
export async function findOwnedSharedProjects(
  api: Pick<ApiClient, "getProjectMembers">,
  projects: readonly NamedProject[],
  userId: string,
): Promise<NamedProject[]> {
  const shared = await Promise.all(
    projects.map(async (project) => {
      try {
        const { members } = await api.getProjectMembers(project.id);
        const owns = members.some((m) => m.user_id === userId && m.is_owner);
        return owns && members.length > 1;
      } catch (error) {
        if (error instanceof HttpError && (error.status === 403 || error.status === 404)) return false;
        throw error;
      }
    }),
  );
  return projects.filter((_, i) => shared[i]).map(({ id, name }) => ({ id, name }));
}
