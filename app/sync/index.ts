// The sync engine's public surface.
export { createSyncEngine, type SyncEngine, type SyncEngineOptions } from "./engine";
export {
  ChangeTracker,
  emitNotesChanged,
  mergeNotesChanges,
  type ApplyResult,
  type TrackedEntry,
} from "./changeTracker";
export { adoptGrants, decryptFailedText, malformedGrantText, verifyFailedText } from "./adoptGrants";
export { socketUrl } from "./connection";
export { fulfillOwedRekeys, rotationLimitText } from "./fulfillOwedRekeys";
export {
  GRANT_VERSION,
  grantSignedBytes,
  openGrant,
  sealGrant,
  signGrant,
  verifyGrant,
  type GrantFields,
} from "./grantMessage";
export { isBeingLeft, loadProject, LOADING_PROJECT_NAME } from "./loadProject";
export { purgeNoteLocally, purgeProjectLocally } from "./localPurge";
export { applyHydratedChunk, hydrateProjectNotes, type HydratedChunkApplier } from "./projectHydration";
export {
  newerKeyFormatText,
  newestKey,
  refetchProjectKey,
  resolveKeySet,
  tryRefetchProjectKey,
  UnsupportedKeyFormatError,
  unwrapProjectKey,
} from "./projectKeys";
export { countPendingChanges, type PendingSummaryRepos } from "./pendingSummary";
export { readPushFrame, type ServerPushFrame } from "./pushFrames";
export { republishPublicKey } from "./publicKey";
export { runNudgePull, runSync } from "./runSync";
export { reconcileSteps, syncSteps } from "./steps";
export { MAX_RECONCILE_ATTEMPTS, runReconcile } from "./reconcile/runReconcile";
export type { ReconcileSteps } from "./reconcile/reconcileSteps";
export type {
  PendingSummary,
  SyncContext,
  SyncEngineDeps,
  SyncEvents,
  SyncSocket,
  SyncStatusWriter,
  SyncSteps,
  TimerSource,
  WsFactory,
} from "./types";
export type { ConnectionState } from "./syncStore";
export {
  CODEC_DEFLATE,
  compressAttachment,
  decompressAttachment,
  MAX_INFLATED_BYTES,
} from "./attachments/codec";
export { decryptAttachmentMeta, encryptAttachmentMeta, type AttachmentMeta } from "./attachments/meta";
export { retryPendingDownloads } from "./attachments/download";
export { uploadPendingAttachments } from "./attachments/upload";
export { pushLocalChanges } from "./push/pushLocalChanges";
export { pullRemote } from "./pull/pullRemote";
export { applyNoteEntry } from "./pull/applyNoteEntry";
export { applyHydrated, type HydratedHooks } from "./pull/applyHydrated";
export { drainPendingKeys } from "./pull/drainPendingKeys";
export { deleteNoteFromPull } from "./pull/deleteNoteFromPull";
export { syncInvitations } from "./pull/syncInvitations";
export { noteDecryptFailedText, UnreadableVersionError } from "./pull/unreadable";
