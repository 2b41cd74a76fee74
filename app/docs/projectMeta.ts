import type * as Y from "yjs";
import { numberOrNull, setOrDelete, textOrNull } from "./noteMeta";
import { createUpdate, patchUpdate, type DocUpdate } from "./ydoc";

export const defaultProjectColor = "#3b82f6";

export interface ProjectMeta {
  name: string;
  color: string;
  importId: string | null;
  archivedAt: number | null;
}

/** Missing fields stay; null deletes `import_id` or `archived_at`. */
export interface ProjectMetaPatch {
  name?: string;
  color?: string;
  importId?: string | null;
  archivedAt?: number | null;
}

export function createProjectMeta(name: string, color: string, importId?: string | null): DocUpdate {
  return createUpdate((doc) => {
    const meta = doc.getMap<unknown>("meta");
    meta.set("name", name);
    meta.set("color", color);
    if (importId) meta.set("import_id", importId);
  });
}

/** Reads the metadata of an already loaded (or merged) project-meta document. */
export function readProjectMeta(doc: Y.Doc): ProjectMeta {
  const meta = doc.getMap<unknown>("meta");
  return {
    name: textOrNull(meta.get("name")) ?? "",
    color: textOrNull(meta.get("color")) ?? defaultProjectColor,
    importId: textOrNull(meta.get("import_id")),
    archivedAt: numberOrNull(meta.get("archived_at")),
  };
}

export function patchProjectMeta(update: DocUpdate, patch: ProjectMetaPatch): DocUpdate {
  return patchUpdate(update, (doc) => {
    const meta = doc.getMap<unknown>("meta");
    if (patch.name !== undefined) meta.set("name", patch.name);
    if (patch.color !== undefined) meta.set("color", patch.color);
    if (patch.importId !== undefined) setOrDelete(meta, "import_id", patch.importId);
    if (patch.archivedAt !== undefined) setOrDelete(meta, "archived_at", patch.archivedAt);
  });
}
