// The key lookups the push and the attachment transfer need: which key set a note's content is
// sealed with, and that set's newest generation. Handed in, so the steps take the one shared
// implementation of project key loading.
import type { ProjectsRepository } from "../db";

export interface NoteKeys {
  /** The project's key set, or the data-key set for a personal note (no project id). */
  resolveKeySet(
    projectsRepo: ProjectsRepository,
    projectId: string | null,
    dataKeySet: Uint8Array,
  ): Promise<Uint8Array>;
  /** The newest generation's key and its epoch. */
  newestKey(keySet: Uint8Array): { key: Uint8Array; epoch: number };
}
