// The operations of the guide feature. They change memory only; the effects create the notes.
import { op, type Transaction } from "../../state/tarnlet";
import type { GuideContent } from "./guideContent";
import { GUIDE, guideIntervalMs, guideStorageTable, guideTable, type GuideStorage } from "./guideTables";
import { createProject } from "./projectsOps";

export const queueGuide = op(
  (tx: Transaction, { guide, intervalMs }: { guide: GuideContent; intervalMs?: number }) => {
    tx.upsert(guideTable, {
      id: GUIDE,
      guide,
      status: "queued",
      projectId: null,
      added: Object.freeze([]),
      intervalMs: intervalMs ?? guideIntervalMs,
    });
  },
);

/** Creates the guide's project, once: a guide that is not queued is left alone. */
export const startGuide = op((tx: Transaction) => {
  const row = tx.read(guideTable.get(GUIDE));
  if (row?.status !== "queued") return;
  const projectId = tx.run(createProject, { name: row.guide.projectName, color: row.guide.projectColor });
  tx.update(guideTable, GUIDE, { status: "projectPending", projectId });
});

export const guideProjectSaved = op((tx: Transaction) => {
  const row = tx.read(guideTable.get(GUIDE));
  if (row === undefined) return;
  tx.update(guideTable, GUIDE, { status: row.guide.notes.length > 0 ? "playing" : "done" });
});

export const guideNoteAdded = op((tx: Transaction, noteId: string) => {
  const row = tx.read(guideTable.get(GUIDE));
  if (row === undefined) return;
  const added = Object.freeze([...row.added, { noteId, at: Date.now() }]);
  tx.update(guideTable, GUIDE, { added, status: added.length < row.guide.notes.length ? "playing" : "done" });
});

export const guideFailed = op((tx: Transaction) => {
  if (tx.read(guideTable.get(GUIDE)) !== undefined) tx.update(guideTable, GUIDE, { status: "failed" });
});

export const bindGuideStorage = op((tx: Transaction, storage: GuideStorage) => {
  tx.upsert(guideStorageTable, { id: GUIDE, storage });
});

export const unbindGuideStorage = op((tx: Transaction) => {
  if (tx.read(guideStorageTable.get(GUIDE)) !== undefined) tx.delete(guideStorageTable, GUIDE);
});

export const resetGuide = op((tx: Transaction) => {
  if (tx.read(guideTable.get(GUIDE)) !== undefined) tx.delete(guideTable, GUIDE);
});
