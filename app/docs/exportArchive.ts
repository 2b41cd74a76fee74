// Writes the personal notes and the named projects into one zip archive: export.json first, then
// the plaintext bytes of every attachment that could be read.
import type { AttachmentsRepository } from "../db/attachmentsRepository";
import type { ProjectsRepository } from "../db/projectsRepository";
import type { DbAdapter } from "../db/types";
import { docToJson } from "./docToJson";
import {
  attachmentEntryName,
  EXPORT_JSON_ENTRY,
  type ExportAttachment,
  type ExportJson,
  type ExportNote,
  type ExportProject,
} from "./exportTypes";
import { writeZip } from "./zipCodec";

export interface BuildExportArgs {
  /** Project ids in order; null stands for the personal notes. */
  projectIds: readonly (string | null)[];
  db: DbAdapter;
  projectsRepo: ProjectsRepository;
  attachmentsRepo: AttachmentsRepository;
  /** The attachment's plaintext bytes, or nothing when its file cannot be read. */
  readAttachment: (attachmentId: string) => Promise<Uint8Array | null | undefined>;
}

const PERSONAL_NOTES =
  "SELECT id, import_id, crdt_doc, created_at FROM notes WHERE project_id IS NULL AND type = 'note' AND deleted_locally = 0 ORDER BY created_at";
const PROJECT_NOTES =
  "SELECT id, import_id, crdt_doc, created_at FROM notes WHERE project_id = ? AND type = 'note' AND deleted_locally = 0 ORDER BY created_at";

interface ExportedNoteRow {
  id: string;
  import_id: string | null;
  crdt_doc: Uint8Array | null;
  created_at: number;
}

/**
 * What a backup of everything passes: the personal notes, then every project not deleted
 * locally, archived ones included.
 */
export async function exportAllProjectIds(projectsRepo: ProjectsRepository): Promise<(string | null)[]> {
  return [null, ...(await projectsRepo.listAll()).map((p) => p.id)];
}

async function readQuietly(read: BuildExportArgs["readAttachment"], id: string): Promise<Uint8Array | null> {
  try {
    return (await read(id)) ?? null;
  } catch {
    return null;
  }
}

function noteDocument(row: ExportedNoteRow) {
  try {
    if (!row.crdt_doc) throw new Error("the note has no document");
    return docToJson(row.crdt_doc);
  } catch (err) {
    throw new Error(`Cannot export note ${row.id}: ${err instanceof Error ? err.message : String(err)}`, {
      cause: err,
    });
  }
}

export async function buildExportArchive(args: BuildExportArgs): Promise<Uint8Array> {
  const projects: ExportProject[] = [];
  const files = new Map<string, Uint8Array>();
  for (const projectId of args.projectIds) {
    let head: Omit<ExportProject, "notes">;
    let rows: ExportedNoteRow[];
    if (projectId === null) {
      head = { id: null, name: null, color: null };
      rows = await args.db.select<ExportedNoteRow>(PERSONAL_NOTES);
    } else {
      const project = await args.projectsRepo.getById(projectId);
      if (!project) continue;
      head = { id: project.import_id || projectId, name: project.name, color: project.color };
      rows = await args.db.select<ExportedNoteRow>(PROJECT_NOTES, [projectId]);
    }
    const notes: ExportNote[] = [];
    for (const row of rows) {
      const attachments: ExportAttachment[] = [];
      for (const a of await args.attachmentsRepo.listByNoteId(row.id)) {
        attachments.push({
          id: a.id,
          mime_type: a.mime_type ?? null,
          width: a.width ?? null,
          height: a.height ?? null,
          filename: a.filename ?? null,
        });
        const bytes = await readQuietly(args.readAttachment, a.id);
        if (bytes) files.set(attachmentEntryName(a.id), bytes);
      }
      notes.push({
        id: row.import_id || row.id,
        document: noteDocument(row),
        created_at: row.created_at,
        attachments,
      });
    }
    projects.push({ ...head, notes });
  }
  const json: ExportJson = { version: 2, exported_at: new Date().toISOString(), projects };
  const entries = new Map<string, Uint8Array>([
    [EXPORT_JSON_ENTRY, new TextEncoder().encode(JSON.stringify(json, null, 2))],
  ]);
  for (const [name, bytes] of files) entries.set(name, bytes);
  return writeZip(entries);
}
