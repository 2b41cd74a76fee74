// The projects as the notes screen needs them: the active ones in the user's order (the
// composer's chips), name and colour by id, the archived ids, and whether the selection is one.
import { useMemo } from "react";
import { useQuery } from "../../state/tarnlet-react";
import { splitProjects } from "../../stores/features/projectOrdering";
import { useProjectOrder } from "../../stores/features/projectsHooks";
import { projectsTable, type Project } from "../../stores/features/projectsTables";
import type { ProjectLook } from "../feed/cardProjectFacts";

export interface NotesProjects {
  active: readonly Project[];
  projectMap: ReadonlyMap<string, ProjectLook>;
  archivedProjectIds: ReadonlySet<string>;
}

export function useNotesProjects(): NotesProjects {
  const rows = useQuery(projectsTable.all());
  const order = useProjectOrder();
  return useMemo(() => {
    const projectMap = new Map(rows.map((p) => [p.id, { name: p.name, color: p.color }]));
    const archivedProjectIds = new Set(rows.filter((p) => p.archived_at !== null).map((p) => p.id));
    return { active: splitProjects(rows, order).active, projectMap, archivedProjectIds };
  }, [rows, order]);
}
