// The tables of the projects feature: the projects as the screens see them, their display order,
// the current view, the bound storage and the loading state.
import type { AttachmentsRepository } from "../../db/attachmentsRepository";
import type { NotesRepository } from "../../db/notesRepository";
import type { ProjectsRepository } from "../../db/projectsRepository";
import type { ProjectRow } from "../../db/rows";
import type { DbAdapter } from "../../db/types";
import { table } from "../../state/tarnlet";
import { appSchemaOf } from "./appSchema";

/**
 * "new": created in memory, not yet written; "saved": equal to the database; "modified": name,
 * colour or archive time changed in memory, not yet written; "leaving": being left; "failed": the
 * last write failed.
 */
export type ProjectStatus = "new" | "saved" | "modified" | "leaving" | "failed";

export type Project = ProjectRow & { status: ProjectStatus };

export type ProjectOrderStatus = "pending" | "saved" | "failed";

export interface ProjectOrderRow {
  id: "current";
  /** Project ids in display order; archived projects never appear. */
  ids: readonly string[];
  status: ProjectOrderStatus;
}

export interface ProjectView {
  /** Absent: all notes; null: the personal notes; else a project id. */
  selectedProjectId?: string | null;
  showArchived: boolean;
}

export interface ProjectViewRow extends ProjectView {
  id: "current";
}

/** What the effects of the projects feature work with. */
export interface ProjectStorage {
  db: DbAdapter;
  projectsRepo: ProjectsRepository;
  notesRepo: NotesRepository;
  attachmentsRepo: AttachmentsRepository;
  /** The signed-in user's id, when there is one. */
  getUserId: () => string | null | undefined;
  /** Asks the sync engine to push. */
  onMutated: () => void;
  /** Tells the notes' listeners that these notes are gone. */
  onNotesRemoved: (noteIds: readonly string[]) => void;
}

export interface ProjectStorageRow {
  id: "current";
  storage: ProjectStorage;
}

export type LoadStatus = "pending" | "loaded" | "failed";

export interface LoadRow {
  id: "current";
  status: LoadStatus;
}

export const CURRENT = "current" as const;

export const projectsTable = table(appSchemaOf<Project>(), { key: "id", indexes: { byStatus: ["status"] } });
export const projectOrderTable = table(appSchemaOf<ProjectOrderRow>(), {
  key: "id",
  indexes: { byStatus: ["status"] },
});
export const projectViewTable = table(appSchemaOf<ProjectViewRow>(), { key: "id" });
export const projectStorageTable = table(appSchemaOf<ProjectStorageRow>(), { key: "id" });
export const projectLoadTable = table(appSchemaOf<LoadRow>(), {
  key: "id",
  indexes: { byStatus: ["status"] },
});
