// Note, project-meta and profile documents, and the converters between note documents and
// HTML, markdown, plain text and JSON.
export { withDocFromUpdate, withLoadedDoc, type DocUpdate } from "./ydoc";
export { dataMinVersion } from "./version";
export { readNoteMeta, patchNoteMeta, type NoteMeta, type NoteMetaPatch } from "./noteMeta";
export { computeNoteProjection, computeNoteProjectionFromUpdate, noteProjector } from "./projection";
export { collectTags } from "./collectTags";
export {
  createProjectMeta,
  readProjectMeta,
  patchProjectMeta,
  defaultProjectColor,
  type ProjectMeta,
  type ProjectMetaPatch,
} from "./projectMeta";
export {
  createProfileDoc,
  readProfile,
  patchProfile,
  type ProfileData,
  type ProfileChanges,
} from "./profile";
export { applyProjectOrder } from "./projectOrder";
export { readTrustedContacts, putTrustedContact, type TrustedContact } from "./trustedContacts";
export { readMention, type MentionAttrs } from "./mention";
export { docToHtml } from "./docToHtml";
export { docToPlaintext } from "./docToPlaintext";
export { htmlToDoc } from "./htmlToDoc";
export { markdownToHtml } from "./markdown";
export { guideNoteDoc } from "./guideNoteDoc";
export { markdownInlineToHtml } from "./markdownInline";
export { docToJson } from "./docToJson";
export { jsonToDoc } from "./jsonToDoc";
export type {
  DocumentJson,
  DocumentJsonElement,
  DocumentJsonText,
  DocumentJsonNode,
  DocumentJsonMarks,
  DocumentJsonMetaValue,
} from "./documentJson";
export {
  updatePersonalProfile,
  ensureProjectProfile,
  loadTrustedContacts,
  saveTrustedContact,
  saveProfileNote,
  type ProfileChange,
} from "./profileNotes";
export { buildExportArchive, exportAllProjectIds, type BuildExportArgs } from "./exportArchive";
export {
  readExportArchive,
  previewExportArchive,
  importExportArchive,
  type ImportExportArgs,
  type ReadExportResult,
} from "./importArchive";
export { base64UrlDecode } from "./base64Url";
export type {
  ExportJson,
  ExportProject,
  ExportNote,
  ExportAttachment,
  ExportPreview,
  ImportResult,
} from "./exportTypes";
export {
  reevaluatePendingNotes,
  type NoteReevaluationInput,
  type ReevaluationResult,
} from "./noteReevaluation";
