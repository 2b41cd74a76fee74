// The synchronous operations of the projects feature. They change memory only; the effects write
// to the database and report back through `projectWritten`, `projectSaveFailed` and the others.
import { randomKey } from "../../crypto/random";
import { uuidv7 } from "../../crypto/uuid";
import type { ProjectRow } from "../../db/rows";
import { op, type TableLike, type Transaction } from "../../state/tarnlet";
import {
  CURRENT,
  projectLoadTable,
  projectOrderTable,
  projectsTable,
  projectStorageTable,
  projectViewTable,
  type Project,
  type ProjectStorage,
  type ProjectView,
} from "./projectsTables";
import { sameIds, sameRow } from "./rowEquality";

const defaultView: ProjectView = Object.freeze({ showArchived: false });

/** The view row, or the view of no row: all notes, archived notes hidden. */
export function readProjectView(source: Pick<Transaction, "read">): ProjectView {
  const row = source.read(projectViewTable.get(CURRENT));
  if (row === undefined) return defaultView;
  return row.selectedProjectId === undefined
    ? { showArchived: row.showArchived }
    : { selectedProjectId: row.selectedProjectId, showArchived: row.showArchived };
}

/** The display order's ids, or none. */
export function readProjectOrder(source: Pick<Transaction, "read">): readonly string[] {
  return source.read(projectOrderTable.get(CURRENT))?.ids ?? [];
}

/** The row, when it is "saved"; else the operation fails with the row's status. */
function savedProject(tx: Transaction, operation: string, id: string): Project {
  const row = tx.read(projectsTable.get(id));
  if (row?.status !== "saved") {
    throw new Error(`${operation}: project ${id} is ${row?.status ?? "missing"}, not saved`);
  }
  return row;
}

export const setProjectOrder = op((tx: Transaction, ids: readonly string[]) => {
  const kept: string[] = [];
  for (const id of ids) {
    const project = tx.read(projectsTable.get(id));
    if (project !== undefined && project.archived_at === null && !kept.includes(id)) kept.push(id);
  }
  const row = tx.read(projectOrderTable.get(CURRENT));
  if (row !== undefined && row.status !== "failed" && sameIds(row.ids, kept)) return;
  tx.upsert(projectOrderTable, { id: CURRENT, ids: Object.freeze(kept), status: "pending" });
});

export const replaceProjectOrder = op((tx: Transaction, ids: readonly string[]) => {
  const row = tx.read(projectOrderTable.get(CURRENT));
  if (row?.status === "pending") return;
  if (row?.status === "saved" && sameIds(row.ids, ids)) return;
  tx.upsert(projectOrderTable, { id: CURRENT, ids: Object.freeze([...ids]), status: "saved" });
});

export const projectOrderSaved = op(
  (tx: Transaction, { ids, saved }: { ids: readonly string[]; saved: readonly string[] }) => {
    const row = tx.read(projectOrderTable.get(CURRENT));
    if (row?.status !== "pending" || !sameIds(row.ids, ids)) return;
    tx.upsert(projectOrderTable, { id: CURRENT, ids: Object.freeze([...saved]), status: "saved" });
  },
);

export const projectOrderFailed = op((tx: Transaction, ids: readonly string[]) => {
  const row = tx.read(projectOrderTable.get(CURRENT));
  if (row?.status !== "pending" || !sameIds(row.ids, ids)) return;
  tx.update(projectOrderTable, CURRENT, { status: "failed" });
});

const keepsLocalMeta = (status: Project["status"] | undefined) => status === "new" || status === "modified";

export const replaceProjects = op((tx: Transaction, rows: readonly ProjectRow[]) => {
  const listed = new Set(rows.map((r) => r.id));
  for (const held of tx.read(projectsTable.all())) {
    if (!listed.has(held.id) && held.status !== "new" && held.status !== "leaving") {
      tx.delete(projectsTable, held.id);
    }
  }
  for (const row of rows) {
    const held = tx.read(projectsTable.get(row.id));
    if (held?.status === "leaving") continue;
    const meta = held !== undefined && keepsLocalMeta(held.status) ? held : row;
    const same = meta.name === row.name && meta.color === row.color && meta.archived_at === row.archived_at;
    const merged: Project = {
      ...row,
      name: meta.name,
      color: meta.color,
      archived_at: meta.archived_at,
      status: same ? "saved" : "modified",
    };
    if (held === undefined || !sameRow(held, merged)) tx.upsert(projectsTable, merged);
  }
});

export const createProject = op((tx: Transaction, { name, color }: { name: string; color: string }) => {
  const id = uuidv7();
  const now = Date.now();
  tx.insert(projectsTable, {
    id,
    name,
    color,
    sort_order: 0,
    encryption_key: randomKey(),
    meta_note_id: uuidv7(),
    import_id: null,
    created_at: now,
    updated_at: now,
    dirty: 1,
    deleted_locally: 0,
    server_pushed_at: null,
    bootstrap_since: null,
    archived_at: null,
    status: "new",
  });
  tx.run(setProjectOrder, [...readProjectOrder(tx), id]);
  return id;
});

export const updateProjectMetadata = op(
  (tx: Transaction, { projectId, name, color }: { projectId: string; name?: string; color?: string }) => {
    const row = savedProject(tx, "updateProjectMetadata", projectId);
    if (row.meta_note_id === null) return;
    const nextName = name ?? row.name;
    const nextColor = color ?? row.color;
    if (nextName === row.name && nextColor === row.color) return;
    tx.update(projectsTable, projectId, { name: nextName, color: nextColor, status: "modified" });
  },
);

export const archiveProject = op((tx: Transaction, id: string) => {
  const row = savedProject(tx, "archiveProject", id);
  if (row.archived_at !== null) return;
  tx.update(projectsTable, id, { archived_at: Date.now(), status: "modified" });
  tx.run(setProjectOrder, readProjectOrder(tx));
});

export const unarchiveProject = op((tx: Transaction, id: string) => {
  const row = savedProject(tx, "unarchiveProject", id);
  if (row.archived_at === null) return;
  tx.update(projectsTable, id, { archived_at: null, status: "modified" });
  const order = readProjectOrder(tx);
  if (!order.includes(id)) tx.run(setProjectOrder, [...order, id]);
});

export const leaveProject = op((tx: Transaction, id: string) => {
  savedProject(tx, "leaveProject", id);
  tx.update(projectsTable, id, { status: "leaving" });
});

export const projectLeft = op((tx: Transaction, id: string) => {
  if (tx.read(projectsTable.get(id)) !== undefined) tx.delete(projectsTable, id);
  const view = tx.read(projectViewTable.get(CURRENT));
  if (view !== undefined && view.selectedProjectId === id) {
    tx.upsert(projectViewTable, { id: CURRENT, showArchived: view.showArchived });
  }
  tx.run(setProjectOrder, readProjectOrder(tx));
});

function setStatus(tx: Transaction, id: string, status: Project["status"]): void {
  if (tx.read(projectsTable.get(id)) !== undefined) tx.update(projectsTable, id, { status });
}

export const projectWritten = op((tx: Transaction, id: string) => setStatus(tx, id, "saved"));
export const projectSaveFailed = op((tx: Transaction, id: string) => setStatus(tx, id, "failed"));

export const bindProjectStorage = op((tx: Transaction, storage: ProjectStorage) => {
  tx.upsert(projectStorageTable, { id: CURRENT, storage });
});

export const unbindProjectStorage = op((tx: Transaction) => {
  if (tx.read(projectStorageTable.get(CURRENT)) !== undefined) tx.delete(projectStorageTable, CURRENT);
});

export const loadProjects = op((tx: Transaction) => {
  tx.upsert(projectLoadTable, { id: CURRENT, status: "pending" });
});

export const projectsLoaded = op(
  (tx: Transaction, { rows, order }: { rows: readonly ProjectRow[]; order: readonly string[] }) => {
    tx.run(replaceProjects, rows);
    tx.run(replaceProjectOrder, order);
    tx.upsert(projectLoadTable, { id: CURRENT, status: "loaded" });
  },
);

export const projectsLoadFailed = op((tx: Transaction) => {
  tx.upsert(projectLoadTable, { id: CURRENT, status: "failed" });
});

function writeView(tx: Transaction, change: (view: ProjectView) => ProjectView): void {
  tx.upsert(projectViewTable, { id: CURRENT, ...change(readProjectView(tx)) });
}

/** A project id, null for the personal notes, nothing for all notes. */
export const selectProject = op((tx: Transaction, id: string | null | undefined) => {
  writeView(tx, ({ showArchived }) =>
    id === undefined ? { showArchived } : { showArchived, selectedProjectId: id },
  );
});

export const setShowArchived = op((tx: Transaction, showArchived: boolean) => {
  writeView(tx, (view) => ({ ...view, showArchived }));
});

export const resetProjects = op((tx: Transaction) => {
  for (const row of tx.read(projectsTable.all())) tx.delete(projectsTable, row.id);
  const singles: TableLike<{ id: string }>[] = [projectOrderTable, projectViewTable, projectLoadTable];
  for (const t of singles) {
    if (tx.read(t.get(CURRENT)) !== undefined) tx.delete(t, CURRENT);
  }
});
