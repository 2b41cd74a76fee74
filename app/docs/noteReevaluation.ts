// Releasing the notes parked because they came from a newer version, once this version reaches
// them: reading their documents is this folder's part, the parked rows are the repository's.
import { logger } from "../host/logger";
import type { NoteReevalRepository } from "../db/noteReeval";
import type { NotesRepository } from "../db/notesRepository";
import type { ProjectsRepository } from "../db/projectsRepository";
import type { DbAdapter } from "../db/types";
import { compareVersions } from "../db/versions";
import { readProjectMeta, type ProjectMeta } from "./projectMeta";
import { withDocFromUpdate } from "./ydoc";

export interface NoteReevaluationInput {
  db: DbAdapter;
  reevalRepo: NoteReevalRepository;
  notesRepo: NotesRepository;
  projectsRepo: ProjectsRepository;
  /** The running application's version. */
  currentVersion: string;
}

export interface ReevaluationResult {
  /** Notes re-projected. */
  notes: string[];
  /** Project-metadata notes whose values were copied to their project rows. */
  projects: string[];
  /** Profile notes released; their owner's profile is to be reloaded. */
  profiles: string[];
}

type Plan =
  | { kind: "none" }
  | { kind: "project"; projectId: string; meta: ProjectMeta }
  | { kind: "profile" }
  | { kind: "note" };

async function planFor(input: NoteReevaluationInput, noteId: string): Promise<Plan> {
  const note = await input.notesRepo.getByIdIncludingDeleted(noteId);
  if (!note) return { kind: "none" };
  if (note.type === "user_profile") return { kind: "profile" };
  try {
    if (note.type === "project_meta" && note.project_id) {
      const meta = await withDocFromUpdate(note.crdt_doc, readProjectMeta);
      return { kind: "project", projectId: note.project_id, meta };
    }
    // Loaded only to prove that this version can read it.
    await withDocFromUpdate(note.crdt_doc, () => undefined);
    return { kind: "note" };
  } catch {
    return { kind: "none" };
  }
}

/**
 * Releases the parked notes that `currentVersion` now reaches: a note is re-projected, a
 * project's metadata is copied to its project row, a profile is reported for reloading, and the
 * parked row goes, each row in a transaction of its own. A row that fails is logged and stays
 * parked for the next run; rows with nothing to apply are released without being reported.
 */
export async function reevaluatePendingNotes(input: NoteReevaluationInput): Promise<ReevaluationResult> {
  const result: ReevaluationResult = { notes: [], projects: [], profiles: [] };
  for (const row of await input.reevalRepo.listAll()) {
    if (compareVersions(row.min_version, input.currentVersion) === 1) continue;
    try {
      const plan = await planFor(input, row.note_id);
      let reprojected = false;
      await input.db.transaction(async (tx) => {
        if (plan.kind === "project") {
          await input.projectsRepo.withTx(tx).updateMeta(plan.projectId, {
            name: plan.meta.name,
            color: plan.meta.color,
            import_id: plan.meta.importId,
            archived_at: plan.meta.archivedAt,
          });
        } else if (plan.kind === "note") {
          reprojected = await input.notesRepo.withTx(tx).reproject(row.note_id);
        }
        await input.reevalRepo.withTx(tx).delete(row.note_id);
      });
      if (plan.kind === "project") result.projects.push(row.note_id);
      else if (plan.kind === "profile") result.profiles.push(row.note_id);
      else if (plan.kind === "note" && reprojected) result.notes.push(row.note_id);
    } catch (err) {
      logger.info(`reevaluatePendingNotes: failed to apply/drop ${row.note_id}: ${String(err)}`);
    }
  }
  return result;
}
