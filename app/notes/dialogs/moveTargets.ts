// Where a note can be moved: Personal for a project note, then every active project but its own.
import { splitProjects } from "../../stores/features/projectOrdering";
import type { Project } from "../../stores/features/projectsTables";

export interface MoveTarget {
  /** null: the personal notes. */
  projectId: string | null;
  project?: Pick<Project, "name" | "color">;
}

export function moveTargets(
  projectId: string | null,
  projects: readonly Project[],
  order: readonly string[],
): MoveTarget[] {
  const targets: MoveTarget[] = projectId === null ? [] : [{ projectId: null }];
  for (const project of splitProjects(projects, order).active) {
    if (project.id !== projectId) targets.push({ projectId: project.id, project });
  }
  return targets;
}
