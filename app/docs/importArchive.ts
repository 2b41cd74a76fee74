// Reads an export archive, previews it and imports the chosen projects. Import only adds: what
// already exists (by id or by the id recorded at an earlier import) is skipped, everything else
// gets new ids and is saved dirty for the sync engine to push.
import { errorMessage } from "../api/errors";
import { logger } from "../host/logger";
import { randomKey } from "../crypto/random";
import { uuidv7 } from "../crypto/uuid";
import type { AttachmentInsert, AttachmentsRepository } from "../db/attachmentsRepository";
import type { NotesRepository } from "../db/notesRepository";
import type { ProjectsRepository } from "../db/projectsRepository";
import type { DbAdapter } from "../db/types";
import { base64UrlDecode } from "./base64Url";
import type { DocumentJson } from "./documentJson";
import {
  attachmentEntryName,
  EXPORT_JSON_ENTRY,
  type ExportJson,
  type ExportNote,
  type ExportPreview,
  type ExportProject,
  type ImportResult,
} from "./exportTypes";
import { docToJson } from "./docToJson";
import { checkExportJson } from "./exportJsonShape";
import { jsonToDoc } from "./jsonToDoc";
import { computeNoteProjectionFromUpdate } from "./projection";
import { createProjectMeta, defaultProjectColor } from "./projectMeta";
import { invalidArchive, readZip, type ZipEntries } from "./zipReader";

/** The largest export.json read; its size is checked before it is inflated. */
export const maxExportJsonBytes = 256 * 1024 * 1024;

export interface ReadExportResult {
  /** Every entry by name, each inflated only when it is asked for. */
  entries: ZipEntries;
  json: ExportJson;
}

export interface ImportExportArgs {
  db: DbAdapter;
  zip: Uint8Array;
  /** Positions in the archive's project list, as the user picked them. */
  projectIndices: readonly number[];
  /** The owner of everything created. */
  userId: string;
  notesRepo: NotesRepository;
  projectsRepo: ProjectsRepository;
  attachmentsRepo: AttachmentsRepository;
  /** Stores the bytes as the local file of the attachment with this (new) id. */
  writeAttachment: (attachmentId: string, bytes: Uint8Array) => Promise<void>;
  /**
   * Removes an attachment's local file. When given, the files written for a note whose
   * transaction then fails are removed again instead of staying behind as orphaned plaintext.
   */
  removeAttachment?: (attachmentId: string) => Promise<void>;
}

export function readExportArchive(zip: Uint8Array): ReadExportResult {
  const entries = readZip(zip);
  const size = entries.declaredSize(EXPORT_JSON_ENTRY);
  if (size === undefined) throw invalidArchive("missing export.json");
  if (size > maxExportJsonBytes)
    throw invalidArchive(`export.json is larger than ${maxExportJsonBytes >> 20} MiB`);
  const text = new TextDecoder().decode(entries.get(EXPORT_JSON_ENTRY));
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch (err) {
    throw invalidArchive(`export.json is not JSON (${errorMessage(err)})`);
  }
  return { entries, json: checkExportJson(parsed) };
}

export function previewExportArchive(zip: Uint8Array): ExportPreview {
  const { json } = readExportArchive(zip);
  return {
    version: json.version,
    exported_at: json.exported_at,
    projects: json.projects.map((p) => ({
      name: p.name,
      color: p.color,
      noteCount: p.notes.length,
      attachmentCount: p.notes.reduce((sum, n) => sum + n.attachments.length, 0),
    })),
  };
}

function noteDocument(version: 1 | 2, note: ExportNote): Uint8Array {
  if (version === 1) return base64UrlDecode(note.crdt_doc ?? "");
  const document = (note.document ?? {}) as DocumentJson;
  return jsonToDoc({ ...document, meta: { ...(document.meta ?? {}), import_id: note.id } });
}

export async function importExportArchive(args: ImportExportArgs): Promise<ImportResult> {
  const result: ImportResult = {
    projectCount: 0,
    noteCount: 0,
    attachmentCount: 0,
    skippedProjectCount: 0,
    skippedNoteCount: 0,
    skippedAttachmentCount: 0,
    unloadableNoteIds: [],
  };
  const { json, entries } = readExportArchive(args.zip);
  // A damaged entry fails the import here, before anything is written.
  entries.verifyAll();
  const version = json.version;
  const projects = json.projects;

  for (const index of args.projectIndices) {
    const project = projects[index];
    if (!project) continue;
    const now = Date.now();
    let targetId: string | null = null;

    if (project.name === null) {
      result.projectCount++;
    } else {
      const existing =
        version === 2 && project.id ? await args.projectsRepo.findIdByIdOrImportId(project.id) : undefined;
      if (existing !== undefined) {
        targetId = existing;
        result.skippedProjectCount++;
      } else {
        targetId = await createProject(args, project, version, now);
        result.projectCount++;
      }
    }

    for (const note of project.notes) {
      const listed = note.attachments;
      if (version === 2 && note.id && (await args.notesRepo.findIdByIdOrImportId(note.id)) !== undefined) {
        result.skippedNoteCount++;
        result.skippedAttachmentCount += listed.length;
        continue;
      }
      const attachmentCount = await importNote(args, entries, note, listed, version, targetId, now);
      if (attachmentCount === null) {
        result.unloadableNoteIds.push(note.id ?? "");
        continue;
      }
      result.attachmentCount += attachmentCount;
      result.noteCount++;
    }
  }
  return result;
}

async function createProject(
  args: ImportExportArgs,
  project: ExportProject,
  version: 1 | 2,
  now: number,
): Promise<string> {
  const id = uuidv7();
  const metaNoteId = uuidv7();
  const color = project.color ?? defaultProjectColor;
  const name = project.name ?? "";
  const importId = version === 2 && project.id ? project.id : null;
  await args.db.transaction(async (tx) => {
    await args.projectsRepo.withTx(tx).insert({
      id,
      name,
      color,
      sort_order: 0,
      encryption_key: randomKey(),
      meta_note_id: metaNoteId,
      import_id: importId,
      created_at: now,
      updated_at: now,
    });
    await args.notesRepo.withTx(tx).saveContent(
      {
        id: metaNoteId,
        owner_user_id: args.userId,
        project_id: id,
        type: "project_meta",
        created_at: now,
        updated_at: now,
        crdt_doc: createProjectMeta(name, color, importId),
      },
      { markDirty: true },
    );
  });
  return id;
}

/**
 * Why the document cannot be loaded, projected and exported again, or null when it can. A note
 * saved with such a document could be neither opened nor exported.
 */
function documentFault(update: Uint8Array): string | null {
  try {
    computeNoteProjectionFromUpdate(update);
    docToJson(update);
    return null;
  } catch (err) {
    return errorMessage(err);
  }
}

/**
 * Imports one note with its attachments; resolves to the number of attachments created, or to
 * null when the note's document does not load and the note is skipped.
 */
async function importNote(
  args: ImportExportArgs,
  entries: ZipEntries,
  note: ExportNote,
  listed: ExportNote["attachments"],
  version: 1 | 2,
  projectId: string | null,
  now: number,
): Promise<number | null> {
  const id = uuidv7();
  const crdtDoc = noteDocument(version, note);
  const fault = documentFault(crdtDoc);
  if (fault !== null) {
    logger.warn(
      `docs.importExportArchive: skipped note ${note.id ?? ""}, its document does not load: ${fault}`,
    );
    return null;
  }
  const kept: AttachmentInsert[] = [];
  try {
    for (const a of listed) {
      const bytes = entries.get(attachmentEntryName(a.id));
      if (!bytes) continue;
      const attachmentId = uuidv7();
      kept.push({
        id: attachmentId,
        note_id: id,
        mime_type: a.mime_type ?? null,
        width: a.width ?? null,
        height: a.height ?? null,
        filename: a.filename ?? null,
      });
      await args.writeAttachment(attachmentId, bytes);
    }
    await args.db.transaction(async (tx) => {
      await args.notesRepo.withTx(tx).saveContent(
        {
          id,
          owner_user_id: args.userId,
          project_id: projectId,
          type: "note",
          created_at: note.created_at,
          updated_at: now,
          crdt_doc: crdtDoc,
        },
        { markDirty: true },
      );
      const attachments = args.attachmentsRepo.withTx(tx);
      for (const row of kept) await attachments.insertPending(row);
    });
  } catch (err) {
    await removeWritten(args, kept);
    throw err;
  }
  return kept.length;
}

async function removeWritten(args: ImportExportArgs, kept: readonly AttachmentInsert[]): Promise<void> {
  if (!args.removeAttachment) return;
  for (const row of kept) {
    try {
      await args.removeAttachment(row.id);
    } catch (err) {
      logger.warn(
        `docs.importExportArchive: could not remove the file of attachment ${row.id}: ${errorMessage(err)}`,
      );
    }
  }
}
