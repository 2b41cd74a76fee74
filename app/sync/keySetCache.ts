// The key sets one sync step opens notes with or seals them under, each project's read once per
// step. Whatever can change a project's key set in the middle of a step (a purge, a load, a
// rekey, an adopted grant) clears it, so that the next note reads the set again.
import type { ProjectsRepository } from "../db";
import { resolveKeySet } from "./projectKeys";

export class KeySetCache {
  private readonly sets = new Map<string, Promise<Uint8Array>>();

  constructor(
    private readonly projectsRepo: ProjectsRepository,
    readonly dataKeySet: Uint8Array,
  ) {}

  /** As `resolveKeySet`: the project's set (a deleted project's too), the data-key set for none. */
  get(projectId: string | null | undefined): Promise<Uint8Array> {
    if (projectId === null || projectId === undefined) return Promise.resolve(this.dataKeySet);
    let known = this.sets.get(projectId);
    if (!known) {
      known = resolveKeySet(this.projectsRepo, projectId, this.dataKeySet);
      // A failed look-up is not kept: the project may be there by the next note.
      known.catch(() => this.sets.delete(projectId));
      this.sets.set(projectId, known);
    }
    return known;
  }

  clear(): void {
    this.sets.clear();
  }
}
