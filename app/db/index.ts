export { openDatabase, closeDatabase, deleteDatabase } from "./database";
export { assertNoBlobParams } from "./blobColumns";
export { runMigrations } from "./runMigrations";
export { migrations, type Migration } from "./migrations";
export { withQueryTiming, setQueryTimingSink, type QueryTiming, type QueryTimingSink } from "./queryTiming";
export { BoundedMap } from "./boundedMap";
export { compareIds } from "./sqlText";
export type { DbAdapter, ExecuteResult, SqlParam, SqlRow, SqlValue } from "./types";
export { NotesRepository } from "./notesRepository";
export type { NoteProjection, NoteProjector } from "./noteProjection";
export type {
  NoteAnchor,
  PageDirection,
  NoteSaveInput,
  NoteContentInput,
  SaveOptions,
} from "./notesRepository";
export {
  savePulledNotes,
  rewriteTagsOf,
  readMergeBases,
  readDirtyNotes,
  markCleanMany,
  type PulledNote,
  type MergeBase,
  type DirtyNote,
  type CleanMark,
} from "./noteBatches";
export {
  appendNoteFilter,
  distinctTags,
  filterColumnList,
  sameFilterColumns,
  type FilterColumns,
  type NoteFilter,
} from "./noteFilter";
export { searchMatchExpression, searchPhrases } from "./noteSearch";
export { parseVersion, compareVersions, isOlderVersion, maxVersion } from "./versions";
export { AccountRepository, type AccountUpsert, type LocalAccountInsert } from "./accountRepository";
export {
  ProjectsRepository,
  type ProjectSnapshot,
  type ProjectInsert,
  type ProjectUpsert,
  type ProjectMetaUpdate,
} from "./projectsRepository";
export type {
  NoteType,
  NoteColumns,
  NoteRow,
  FeedNoteRow,
  DirtyNoteRow,
  NoteSyncState,
  ReminderRow,
  AccountRow,
  ProjectRow,
} from "./rows";
export { chunkArray } from "./chunkArray";
export {
  ReconcileRepository,
  type ReconcilePlan,
  type ReconcileNotePlanRow,
  type ReconcileProjectItem,
  type ReconcileNoteItem,
} from "./reconcileRepository";
export { DraftsRepository, composeDraftTarget } from "./draftsRepository";
export { InvitationsRepository } from "./invitationsRepository";
export { PendingKeyRepository } from "./pendingKeyRepository";
export type {
  AttachmentRow,
  AttachmentReevalRow,
  NoteReevalRow,
  TagCount,
  ReconcileRunRow,
  ReconcileKind,
  ReconcileNoteKind,
  ReconcileProjectKind,
  ReconcileQueueRow,
  ReconcileManifestNoteRow,
  DraftRow,
  PendingInvitationRow,
  PendingKeyRow,
} from "./tableRows";
export {
  AttachmentsRepository,
  attachmentListCacheSize,
  type AttachmentInsert,
  type AttachmentMetadata,
} from "./attachmentsRepository";
export { AttachmentReevalRepository, reevaluatePendingAttachments } from "./attachmentReeval";
export { TagsRepository } from "./tagsRepository";
export { NoteReevalRepository } from "./noteReeval";
