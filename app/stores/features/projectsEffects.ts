// The effects of the projects feature: each watches rows by status and runs one task per row
// while storage is bound; the task writes the database and reports back through an operation.
import { createProjectMeta, patchProjectMeta, type ProjectMetaPatch } from "../../docs/projectMeta";
import { readProfile, patchProfile } from "../../docs/profile";
import { ensureProjectProfile, updatePersonalProfile } from "../../docs/profileNotes";
import type { ProjectMetaUpdate } from "../../db/projectsRepository";
import { guardedTask } from "./guardedTask";
import { rewriteNote } from "../notes/noteWrites";
import { effect, type RegisterTask, type TaskContext, type Watch } from "../../state/tarnlet";
import {
  projectOrderFailed,
  projectOrderSaved,
  projectLeft,
  projectSaveFailed,
  projectsLoaded,
  projectsLoadFailed,
  projectWritten,
} from "./projectsOps";
import {
  CURRENT,
  projectLoadTable,
  projectOrderTable,
  projectsTable,
  projectStorageTable,
  type Project,
  type ProjectStorage,
} from "./projectsTables";

const inputs = [projectsTable, projectOrderTable, projectLoadTable, projectStorageTable];

/** Runs `watchRows` only while storage is bound; unbinding disposes its scopes, aborting their tasks. */
function withStorage(q: Watch, watchRows: (storage: ProjectStorage) => void): void {
  q.with(projectStorageTable.get(CURRENT), (row) => {
    if (row !== undefined) watchRows(row.storage);
  });
}

function projectTask(
  task: RegisterTask,
  label: string,
  row: Project,
  work: (ctx: TaskContext) => Promise<void>,
): void {
  guardedTask(task, label, work, (ctx) => ctx.run(projectSaveFailed, row.id));
}

export const readProjects = effect({
  inputs,
  watch: (q, task) =>
    withStorage(q, (storage) =>
      q.each(projectLoadTable.byStatus.statusEq("pending"), () =>
        guardedTask(
          task,
          "load projects",
          async (ctx) => {
            // Both reads in one transaction, applied as soon as it ends: a project saved
            // between two separate reads would be missing from the listing yet already
            // marked saved, and the listing would drop it.
            const userId = storage.getUserId();
            const { rows, order } = await storage.db.transaction(async (tx) => {
              const listed = await storage.projectsRepo.withTx(tx).listAll();
              const note = userId
                ? await storage.notesRepo.withTx(tx).getProfileNote(userId, null)
                : undefined;
              return { rows: listed, order: note ? readProfile(note.crdt_doc).projectOrder : [] };
            });
            ctx.run(projectsLoaded, { rows, order });
          },
          (ctx) => ctx.run(projectsLoadFailed),
        ),
      ),
    ),
});

async function createInDatabase(storage: ProjectStorage, row: Project): Promise<void> {
  const metaNoteId = row.meta_note_id;
  if (metaNoteId === null) throw new Error("A created project has no meta note id");
  const userId = storage.getUserId();
  await storage.db.transaction(async (tx) => {
    await storage.projectsRepo.withTx(tx).insert(row);
    const notes = storage.notesRepo.withTx(tx);
    await notes.saveContent(
      {
        id: metaNoteId,
        owner_user_id: "",
        project_id: row.id,
        type: "project_meta",
        created_at: row.created_at,
        updated_at: row.created_at,
        crdt_doc: createProjectMeta(row.name, row.color),
      },
      { markDirty: true },
    );
    if (userId) await ensureProjectProfile(notes, userId, row.id);
  });
}

export const saveNewProject = effect({
  inputs,
  watch: (q, task) =>
    withStorage(q, (storage) =>
      q.each(projectsTable.byStatus.statusEq("new"), (row) =>
        projectTask(task, "create project", row, async (ctx) => {
          await createInDatabase(storage, row);
          storage.onMutated();
          ctx.run(projectWritten, row.id);
        }),
      ),
    ),
});

const META_FIELDS = ["name", "color", "archived_at"] as const;

async function saveMetadata(storage: ProjectStorage, ctx: TaskContext, id: string): Promise<void> {
  await storage.db.transaction(async (tx) => {
    if (ctx.signal.aborted) return;
    // The row as memory holds it now: a reload may have refreshed its other columns meanwhile.
    const held = ctx.db.read(projectsTable.get(id));
    if (held === undefined) return;
    const projects = storage.projectsRepo.withTx(tx);
    const stored = await projects.getById(id);
    if (stored === undefined) return;
    const changed: ProjectMetaUpdate = {};
    for (const field of META_FIELDS) {
      if (held[field] !== stored[field]) Object.assign(changed, { [field]: held[field] });
    }
    if (held.meta_note_id !== null) {
      // Metadata travels in this note: a project row changed without it would never reach the
      // server and would be overwritten by the next pull, so the save fails instead.
      const notes = storage.notesRepo.withTx(tx);
      const note = await notes.getByIdIncludingDeleted(held.meta_note_id);
      if (note === undefined) {
        throw new Error(
          `save project metadata: the metadata note ${held.meta_note_id} of project ${id} is not in the database yet`,
        );
      }
      const patch: ProjectMetaPatch = {
        name: changed.name,
        color: changed.color,
        archivedAt: changed.archived_at,
      };
      await rewriteNote(notes, note, { crdt_doc: patchProjectMeta(note.crdt_doc, patch) });
    }
    await projects.updateMeta(id, changed);
  });
}

export const saveProjectMetadata = effect({
  inputs,
  watch: (q, task) =>
    withStorage(q, (storage) =>
      q.each(
        projectsTable.byStatus.statusEq("modified"),
        (row) =>
          projectTask(task, "save project metadata", row, async (ctx) => {
            await saveMetadata(storage, ctx, row.id);
            storage.onMutated();
            ctx.run(projectWritten, row.id);
          }),
        // A reload that refreshes the row while its save runs must not start the save again.
        { rerunOn: ["status"] },
      ),
    ),
});

async function leaveInDatabase(storage: ProjectStorage, id: string): Promise<string[]> {
  return storage.db.transaction(async (tx) => {
    const projects = storage.projectsRepo.withTx(tx);
    const notes = storage.notesRepo.withTx(tx);
    let removed: string[];
    if (await projects.isOnServer(id)) {
      // Parked until the sync engine has completed the leave on the server.
      removed = await notes.moveToLeaving(id);
    } else {
      removed = await notes.listIdsInProject(id);
      await storage.attachmentsRepo.withTx(tx).softDeleteByNoteIds(removed);
      await notes.deleteAllInProject(id);
    }
    await projects.softDelete(id);
    return removed;
  });
}

export const saveProjectLeave = effect({
  inputs,
  watch: (q, task) =>
    withStorage(q, (storage) =>
      q.each(projectsTable.byStatus.statusEq("leaving"), (row) =>
        projectTask(task, "leave project", row, async (ctx) => {
          const removed = await leaveInDatabase(storage, row.id);
          if (removed.length > 0) storage.onNotesRemoved(removed);
          storage.onMutated();
          ctx.run(projectLeft, row.id);
        }),
      ),
    ),
});

export const saveProjectOrder = effect({
  inputs,
  watch: (q, task) =>
    withStorage(q, (storage) =>
      q.each(projectOrderTable.byStatus.statusEq("pending"), (row) =>
        guardedTask(
          task,
          "save project order",
          async (ctx) => {
            const userId = storage.getUserId();
            const active = new Set(
              ctx.db
                .read(projectsTable.all())
                .filter((p) => p.archived_at === null)
                .map((p) => p.id),
            );
            const kept = row.ids.filter((id) => active.has(id));
            if (userId) {
              const saved = await updatePersonalProfile(storage.db, storage.notesRepo, userId, (current) =>
                ctx.signal.aborted ? current : patchProfile(current, { projectOrder: kept }),
              );
              if (saved) storage.onMutated();
            }
            ctx.run(projectOrderSaved, { ids: row.ids, saved: kept });
          },
          (ctx) => ctx.run(projectOrderFailed, row.ids),
        ),
      ),
    ),
});
