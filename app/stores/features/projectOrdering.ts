// The order in which projects are shown: the user's order first, the rest after it.

interface Orderable {
  id: string;
  sort_order: number;
  created_at: number;
}

/** The projects named by `orderIds` in that order (each once), then the others by `sort_order`, then `created_at`. */
export function orderProjects<P extends Orderable>(projects: readonly P[], orderIds: readonly string[]): P[] {
  if (projects.length === 0) return [];
  const byId = new Map(projects.map((p) => [p.id, p]));
  const ordered: P[] = [];
  const placed = new Set<string>();
  for (const id of orderIds) {
    const project = byId.get(id);
    if (project === undefined || placed.has(id)) continue;
    placed.add(id);
    ordered.push(project);
  }
  const rest = projects
    .filter((p) => !placed.has(p.id))
    .sort((a, b) => a.sort_order - b.sort_order || a.created_at - b.created_at);
  return [...ordered, ...rest];
}

/** Active projects in display order; archived ones, the most recently archived first. */
export function splitProjects<P extends Orderable & { archived_at: number | null }>(
  projects: readonly P[],
  orderIds: readonly string[],
): { active: P[]; archived: P[] } {
  const active = orderProjects(
    projects.filter((p) => p.archived_at === null),
    orderIds,
  );
  const archived = projects
    .filter((p) => p.archived_at !== null)
    .sort((a, b) => (b.archived_at ?? 0) - (a.archived_at ?? 0));
  return { active, archived };
}
