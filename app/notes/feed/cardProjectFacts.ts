// What a listed note's card shows of its project: the pill, the owner, the shared mark and whether
// the project is archived.
import type { NoteRow } from "../../db";

export interface ProjectLook {
  name: string;
  color: string;
}

export interface ProjectFacts {
  projectMap: ReadonlyMap<string, ProjectLook>;
  archivedProjectIds: ReadonlySet<string>;
  ownerNames: ReadonlyMap<string, string>;
  sharedProjectIds: ReadonlySet<string>;
  currentUserId: string | null;
}

export interface NoteBadges {
  projectName?: string;
  projectColor?: string;
  projectArchived: boolean;
  ownerName?: string;
  shared: boolean;
}

/**
 * The card's project props. `feedProjectId`: the project the list itself shows, whose pill would
 * say nothing (undefined: every project note gets its pill).
 */
export function noteBadges(
  note: Pick<NoteRow, "project_id" | "owner_user_id">,
  facts: ProjectFacts,
  feedProjectId?: string | null,
): NoteBadges {
  const projectId = note.project_id;
  if (projectId === null) return { projectArchived: false, shared: false };
  const badges: NoteBadges = {
    projectArchived: facts.archivedProjectIds.has(projectId),
    shared: facts.sharedProjectIds.has(projectId),
  };
  const look = facts.projectMap.get(projectId);
  if (look !== undefined && projectId !== feedProjectId) {
    badges.projectName = look.name;
    badges.projectColor = look.color;
  }
  const owner = note.owner_user_id;
  if (owner !== facts.currentUserId) {
    const name = facts.ownerNames.get(owner);
    if (name !== undefined) badges.ownerName = name;
  }
  return badges;
}
