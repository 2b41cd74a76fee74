// Export and import of the settings screen's Data card: what it hands the archive's writer and
// reader, the dialogs and files around them, and the texts that report the outcome (kept as keys
// and counts, translated when drawn).
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import type { AttachmentsRepository, DbAdapter, ProjectsRepository } from "../../db";
import { NotesRepository } from "../../db";
import {
  buildExportArchive,
  exportAllProjectIds,
  importExportArchive,
  previewExportArchive,
  type ExportPreview,
  type ImportResult,
  noteProjector,
} from "../../docs";
import { formatDateYmd } from "../../stores/page/formatters";
import type { ShownText } from "../../ui/shownText";
import {
  archiveAttachmentFiles,
  askOpenPath,
  askSavePath,
  readWholeFile,
  writeWholeFile,
} from "./archiveHost";

/** The open account's parts the Data card works on. */
export interface DataTransferParts {
  db: DbAdapter;
  projectsRepo: ProjectsRepository;
  attachmentsRepo: AttachmentsRepository;
  attachmentsDir: string;
  userId: string | undefined;
}

export type Translate = (key: string, values?: Record<string, unknown>) => string;

export function exportFileName(now: Date): string {
  return `pemra-export-${formatDateYmd(now)}.zip`;
}

/** Builds the archive, then asks where to save it. The error text, or null (also on cancel). */
export async function runExport(parts: DataTransferParts, now = new Date()): Promise<ShownText | null> {
  try {
    const zip = await buildExportArchive({
      projectIds: await exportAllProjectIds(parts.projectsRepo),
      db: parts.db,
      projectsRepo: parts.projectsRepo,
      attachmentsRepo: parts.attachmentsRepo,
      readAttachment: archiveAttachmentFiles(parts.attachmentsDir).readAttachment,
    });
    const path = await askSavePath(exportFileName(now));
    if (path !== null) await writeWholeFile(path, zip);
    return null;
  } catch (err) {
    void logger.error(`Export failed: ${errorMessage(err)}`);
    return { key: "settings.data.exportFailed" };
  }
}

export type ChosenArchive =
  | { kind: "cancelled" }
  | { kind: "chosen"; bytes: Uint8Array; preview: ExportPreview }
  | { kind: "invalid"; error: ShownText };

/** Asks for an archive and previews it. */
export async function chooseArchive(): Promise<ChosenArchive> {
  const path = await askOpenPath();
  if (path === null) return { kind: "cancelled" };
  try {
    const bytes = await readWholeFile(path);
    return { kind: "chosen", bytes, preview: previewExportArchive(bytes) };
  } catch (err) {
    void logger.error(`Import failed: ${errorMessage(err)}`);
    return { kind: "invalid", error: { key: "settings.data.invalidExportFile" } };
  }
}

/** "Imported …." with, when anything was already present, " Skipped … (already present)." */
export function importResultText(r: ImportResult, t: Translate): string {
  const imported = [
    t("settings.data.projectCount", { count: r.projectCount }),
    t("settings.data.noteCount", { count: r.noteCount }),
    ...(r.attachmentCount > 0 ? [t("settings.data.attachmentCount", { count: r.attachmentCount })] : []),
  ];
  let text = t("settings.data.imported", { parts: imported.join(", ") });
  const skipped = [
    ["settings.data.noteCount", r.skippedNoteCount],
    ["settings.data.projectCount", r.skippedProjectCount],
    ["settings.data.attachmentCount", r.skippedAttachmentCount],
  ] as const;
  const shown = skipped.filter(([, count]) => count > 0).map(([key, count]) => t(key, { count }));
  if (shown.length > 0) text += ` ${t("settings.data.skipped", { parts: shown.join(", ") })}`;
  return text;
}

/** The result to report (none without a user), or the error text and the raised message. */
export type ImportOutcome =
  { ok: true; result: ImportResult | null } | { ok: false; error: ShownText; message: string };

/**
 * Imports the chosen projects. `afterImport` (reload the projects, refresh the feeds, ask for a
 * push) runs after a failure too: what was committed before it must not stay out of sight.
 */
export async function runImport(
  parts: DataTransferParts,
  zip: Uint8Array,
  projectIndices: readonly number[],
  afterImport: () => Promise<void>,
): Promise<ImportOutcome> {
  if (parts.userId === undefined) return { ok: true, result: null };
  const files = archiveAttachmentFiles(parts.attachmentsDir);
  try {
    const result = await importExportArchive({
      db: parts.db,
      zip,
      projectIndices,
      userId: parts.userId,
      notesRepo: new NotesRepository(parts.db, noteProjector),
      projectsRepo: parts.projectsRepo,
      attachmentsRepo: parts.attachmentsRepo,
      writeAttachment: files.writeAttachment,
      removeAttachment: files.removeAttachment,
    });
    return { ok: true, result };
  } catch (err) {
    const message = errorMessage(err);
    void logger.error(`Import failed: ${message}`);
    return { ok: false, error: { key: "settings.data.importFailed", values: { error: message } }, message };
  } finally {
    await afterImport().catch(
      (err: unknown) => void logger.error(`Refresh after import failed: ${errorMessage(err)}`),
    );
  }
}
