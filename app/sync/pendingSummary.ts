// The count of local work not yet on the server, as the logout's warning shows it: read from the
// database, so that it holds whether or not an engine runs.
import type { PendingSummary, SyncEngineDeps } from "./types";

export type PendingSummaryRepos = Pick<SyncEngineDeps, "notesRepo" | "projectsRepo" | "attachmentsRepo">;

export async function countPendingChanges(repos: PendingSummaryRepos): Promise<PendingSummary> {
  const [notes, projects, uploads, deletions] = await Promise.all([
    repos.notesRepo.getDirty(),
    repos.projectsRepo.getDirty(),
    repos.attachmentsRepo.listAllPending(),
    repos.attachmentsRepo.listPendingDeletion(),
  ]);
  return { notes: notes.length, projects: projects.length, attachments: uploads.length + deletions.length };
}
