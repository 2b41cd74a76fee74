// The effects of the guide feature: waiting for the guide's project to be saved, then adding the
// notes one after another, each `intervalMs` after the one before.
import { guideNoteDoc } from "../../docs";
import { effect, type TaskContext } from "../../state/tarnlet";
import { guideFailed, guideNoteAdded, guideProjectSaved } from "./guideOps";
import { GUIDE, guideStorageTable, guideTable } from "./guideTables";
import { projectsTable } from "./projectsTables";

export const awaitGuideProject = effect({
  inputs: [guideTable, projectsTable],
  watch: (q, task) =>
    q.with(guideTable.get(GUIDE), (row) => {
      if (row?.status !== "projectPending" || row.projectId === null) return;
      const projectId = row.projectId;
      q.with(projectsTable.get(projectId), (project) => {
        if (project?.status === "saved") {
          task((ctx) => void ctx.run(guideProjectSaved), { label: "guide project saved" });
        } else if (project === undefined || project.status === "failed") {
          task(
            (ctx) => {
              ctx.run(guideFailed);
              throw new Error(`The guide project ${projectId} wasn't saved`);
            },
            { label: "guide project failed" },
          );
        }
      });
    }),
});

/** Resolves after `ms`, or at once when the task is aborted. */
function pause(ms: number, signal: AbortSignal): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(done, ms);
    signal.addEventListener("abort", done, { once: true });
    function done() {
      clearTimeout(timer);
      signal.removeEventListener("abort", done);
      resolve();
    }
  });
}

export const addGuideNote = effect({
  inputs: [guideTable, guideStorageTable],
  watch: (q, task) =>
    q.with(guideStorageTable.get(GUIDE), (storageRow) => {
      if (storageRow === undefined) return;
      const { storage } = storageRow;
      q.with(guideTable.get(GUIDE), (row) => {
        if (row?.status !== "playing" || row.projectId === null) return;
        const added = row.added.length;
        const note = row.guide.notes[added];
        if (note === undefined) return;
        const projectId = row.projectId;
        task(
          async (ctx: TaskContext) => {
            try {
              if (added > 0) {
                await pause(row.intervalMs, ctx.signal);
                ctx.signal.throwIfAborted();
              }
              const id = await storage.createNote({
                crdt_doc: guideNoteDoc(note.markdown, note.isTask),
                projectId,
              });
              ctx.run(guideNoteAdded, id);
            } catch (error) {
              if (!ctx.signal.aborted) ctx.run(guideFailed);
              throw error;
            }
          },
          { label: `add guide note ${added + 1}` },
        );
      });
    }),
});
