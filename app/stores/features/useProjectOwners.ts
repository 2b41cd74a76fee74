import { useEffect, useMemo } from "react";

/** A member profile as the owner names need it. */
export interface MemberProfile {
  userId: string;
  name: string;
}

export interface ProjectOwnersInput {
  /** Project id to the project's member profiles, as far as loaded. */
  projectProfiles: ReadonlyMap<string, readonly MemberProfile[]>;
  currentUserId: string | null;
  /** Loads a project's profiles when they are not held yet. */
  ensure: (projectId: string) => unknown;
}

export interface ProjectOwners {
  /** User id to the first non-empty name met, projects in the given order. */
  ownerNames: ReadonlyMap<string, string>;
  /** The given projects with at least two member profiles. */
  sharedProjectIds: ReadonlySet<string>;
  currentUserId: string | null;
}

/** The owner names and shared projects among `projectIds`, loading their profiles when needed. */
export function useProjectOwners(
  projectIds: readonly string[],
  { projectProfiles, currentUserId, ensure }: ProjectOwnersInput,
): ProjectOwners {
  // The list counts as changed only when the ids joined with commas differ.
  const idsKey = projectIds.join(",");
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const ids = useMemo(() => [...projectIds], [idsKey]);
  useEffect(() => {
    for (const id of ids) ensure(id);
    // A new `ensure` function alone loads nothing again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ids]);

  const { ownerNames, sharedProjectIds } = useMemo(() => {
    const names = new Map<string, string>();
    const shared = new Set<string>();
    for (const id of ids) {
      const profiles = projectProfiles.get(id) ?? [];
      if (profiles.length >= 2) shared.add(id);
      for (const { userId, name } of profiles) if (name !== "" && !names.has(userId)) names.set(userId, name);
    }
    return {
      ownerNames: names as ReadonlyMap<string, string>,
      sharedProjectIds: shared as ReadonlySet<string>,
    };
  }, [ids, projectProfiles]);

  // The same object while nothing in it changed, for the memos built on it.
  return useMemo(
    () => ({ ownerNames, sharedProjectIds, currentUserId }),
    [ownerNames, sharedProjectIds, currentUserId],
  );
}
