// Attachment uploads, downloads and deletions through the real steps, against the fake server's
// API and storage, on harness hosts' databases.
import { randomUUID } from "node:crypto";
import { afterEach, describe, expect, it, vi } from "vitest";
import { encryptEnvelope } from "../../../app/crypto/envelope";
import { sha256 } from "../../../app/crypto/hash";
import { attachmentLabel } from "../../../app/crypto/labels";
import { retryPendingDownloads } from "../../../app/sync/attachments/download";
import {
  decryptAttachmentMeta,
  encryptAttachmentMeta,
  type AttachmentMeta,
} from "../../../app/sync/attachments/meta";
import { uploadPendingAttachments } from "../../../app/sync/attachments/upload";
import { newestKey } from "../../../app/sync/projectKeys";
import { pushLocalChanges } from "../../../app/sync/push/pushLocalChanges";
import { API } from "../flows/apiClient";
import { openDevicePair } from "./bench";
import { openDevice, type Device } from "./device";
import { contextOf, dirtyNote, memoryFiles, requestsContaining } from "./syncBench";

const opened: { close(): Promise<void> }[] = [];
afterEach(async () => {
  vi.restoreAllMocks();
  for (const d of opened.splice(0)) await d.close();
});

async function open(): Promise<Device> {
  const d = await openDevice();
  opened.push(d);
  return d;
}

const image = () => new Uint8Array(Array.from({ length: 50_000 }, (_, i) => (i * 31) % 7));

/** A pushed note with one attachment waiting for upload; answers both ids. */
async function noteWithAttachment(d: Device, files: Map<string, Uint8Array>, bytes = image()) {
  const noteId = await dirtyNote(d);
  await pushLocalChanges(contextOf(d));
  const attachmentId = randomUUID();
  await d.deps.attachmentsRepo.insertPending({
    id: attachmentId,
    note_id: noteId,
    mime_type: "image/png",
    width: 20,
    height: 10,
    filename: "dots.png",
  });
  files.set(attachmentId, bytes);
  return { noteId, attachmentId };
}

const row = async (d: Device, noteId: string, id: string) =>
  (await d.deps.attachmentsRepo.listByNoteIdUncached(noteId)).find((r) => r.id === id);

describe("two devices", () => {
  it("A uploads an image without credentials on the PUT; B downloads the same bytes", async () => {
    const pair = await openDevicePair();
    opened.push(pair);
    const { a, b } = pair;
    const filesA = memoryFiles(a);
    const filesB = memoryFiles(b);
    const { noteId, attachmentId } = await noteWithAttachment(a, filesA);
    await pushLocalChanges(contextOf(a));
    expect((await row(a, noteId, attachmentId))?.pending_upload).toBe(0);
    expect(a.eventsNamed("notesChanged")).toContainEqual({ updated: [noteId] });
    const puts = (await requestsContaining(API, attachmentId)).filter((r) => r.server === "storage");
    expect(puts.map((r) => r.method)).toEqual(["PUT"]);
    expect(Object.keys(puts[0]!.headers)).not.toContain("authorization");

    // What a pull would have made of the note and its attachments_added.
    const note = (await a.deps.notesRepo.getById(noteId))!;
    await b.deps.notesRepo.saveContent({ ...note }, { stamp: false });
    await b.deps.attachmentsRepo.insertPendingDownload({ id: attachmentId, note_id: noteId });
    await retryPendingDownloads(contextOf(b));
    expect(filesB.get(attachmentId)).toEqual(filesA.get(attachmentId));
    expect(await row(b, noteId, attachmentId)).toMatchObject({
      pending_download: 0,
      mime_type: "image/png",
      filename: "dots.png",
      c: 1,
      m: "0.4.0",
    });
    expect(b.eventsNamed("notesChanged")).toContainEqual({ updated: [noteId] });
  });
});

describe("uploads", () => {
  it("counts 409 as done, touching and reporting the note; a 404 stays pending", async () => {
    const d = await open();
    const files = memoryFiles(d);
    const { noteId, attachmentId } = await noteWithAttachment(d, files);
    await uploadPendingAttachments(d.deps, d.deps.accountRepo.getDataKey()!);
    await d.db.execute("UPDATE attachments SET pending_upload = 1 WHERE id = ?", [attachmentId]);
    d.events.length = 0;
    await uploadPendingAttachments(d.deps, d.deps.accountRepo.getDataKey()!);
    expect((await row(d, noteId, attachmentId))?.pending_upload).toBe(0);
    expect(d.logged(`sync.pushPending: attachment ${attachmentId} already exists (409)`)).toHaveLength(1);
    expect(d.eventsNamed("notesChanged")).toEqual([{ updated: [noteId] }]);

    // A note the server never saw.
    const local = await dirtyNote(d);
    await d.deps.notesRepo.clearSyncState(local);
    const orphan = randomUUID();
    await d.deps.attachmentsRepo.insertPending({ id: orphan, note_id: local, mime_type: "image/png" });
    files.set(orphan, image());
    await uploadPendingAttachments(d.deps, d.deps.accountRepo.getDataKey()!);
    expect((await row(d, local, orphan))?.pending_upload).toBe(1);
    expect(
      d.logged(`sync.pushPending: note not found for attachment ${orphan}, will retry later`),
    ).toHaveLength(1);
  });

  it("drops the attachment of a note deleted before its upload, never sending it", async () => {
    const d = await open();
    const files = memoryFiles(d);
    const { noteId, attachmentId } = await noteWithAttachment(d, files);
    await d.deps.notesRepo.softDelete(noteId);
    await d.deps.notesRepo.markDirty(noteId);
    await pushLocalChanges(contextOf(d));
    const dropped = await d.deps.attachmentsRepo.listPendingDeletion();
    expect(dropped.map((r) => [r.id, r.pending_upload])).toEqual([[attachmentId, 1]]);
    // The next pass's deletion step removes it without asking the server.
    await pushLocalChanges(contextOf(d));
    expect(await d.deps.attachmentsRepo.listPendingDeletion()).toEqual([]);
    expect(await d.deps.attachmentsRepo.existsById(attachmentId)).toBe(false);
    expect(files.has(attachmentId)).toBe(false);
    expect(await requestsContaining(API, attachmentId)).toEqual([]);
  });
});

describe("downloads", () => {
  /** An attachment put on the server by hand, with the metadata the case needs. */
  async function serverAttachment(
    d: Device,
    noteId: string,
    meta: AttachmentMeta | undefined,
    metaEpoch = 0,
  ): Promise<{ id: string; bytes: Uint8Array }> {
    const id = randomUUID();
    const bytes = image();
    const { key, epoch } = newestKey(d.deps.accountRepo.getDataKey()!);
    const envelope = await encryptEnvelope(key, bytes, attachmentLabel(id), epoch);
    const encrypted_metadata = await encryptAttachmentMeta(
      key,
      id,
      meta ?? { v: 0, filename: null, mime_type: "x", width: 1, height: 1 },
      metaEpoch,
    );
    const { upload_url } = await d.api.beginUpload(id, {
      note_id: noteId,
      encrypted_size: envelope.length,
      encrypted_metadata,
    });
    await d.api.uploadToPresignedUrl(upload_url, envelope);
    await d.api.completeUpload(id);
    await d.deps.attachmentsRepo.insertPendingDownload({ id, note_id: noteId });
    return { id, bytes };
  }

  const base: AttachmentMeta = { v: 0, filename: "f.png", mime_type: "image/png", width: 3, height: 4 };

  it("handles each kind of server record as its case asks", async () => {
    const d = await open();
    const files = memoryFiles(d);
    const noteId = await dirtyNote(d);
    await pushLocalChanges(contextOf(d));
    const progress: unknown[] = [];
    const setProgress = d.deps.syncStore.operations.setAttachmentProgress;
    d.deps.syncStore.operations.setAttachmentProgress = (p) => {
      progress.push(p);
      return setProgress(p);
    };
    const awaitingKey = await serverAttachment(d, noteId, base, 5);
    const parked = await serverAttachment(d, noteId, { ...base, m: "9.0.0" });
    const noHash = await serverAttachment(d, noteId, base);
    const present = await serverAttachment(d, noteId, { ...base, hash: sha256(image()) });
    files.set(present.id, image());
    const gone = randomUUID();
    await d.deps.attachmentsRepo.insertPendingDownload({ id: gone, note_id: noteId });
    const fetches = vi.spyOn(d.api, "downloadFromPresignedUrl");
    const backfills = vi.spyOn(d.api, "updateAttachmentMetadata");

    await retryPendingDownloads(contextOf(d));
    expect(progress).toEqual([0, 1, 2, 3, 4, 5].map((downloaded) => ({ downloaded, total: 5 })));
    expect(d.logged(`sync.retryPendingDownloads: awaiting key for ${awaitingKey.id} metadata`)).toHaveLength(
      1,
    );
    expect(d.logged(`sync.retryPendingDownloads: parked ${parked.id} (needs 9.0.0)`)).toHaveLength(1);
    expect(fetches).toHaveBeenCalledOnce();
    expect(files.get(noHash.id)).toEqual(noHash.bytes);
    expect(backfills).toHaveBeenCalledOnce();
    const stored = await d.api.getAttachment(noHash.id);
    const key = newestKey(d.deps.accountRepo.getDataKey()!).key;
    expect(await decryptAttachmentMeta(key, noHash.id, stored.encrypted_metadata!)).toEqual({
      ...base,
      hash: sha256(noHash.bytes),
    });
    expect(await d.deps.attachmentsRepo.existsById(gone)).toBe(false);
    const pending = (await d.deps.attachmentsRepo.listPendingDownload()).map((r) => r.id);
    expect(pending).toEqual([awaitingKey.id]);
    expect((await row(d, noteId, present.id))?.pending_download).toBe(0);
  });
});

describe("attachment deletions", () => {
  it("removes an uploaded one from the server, then locally; a never uploaded or gone one locally", async () => {
    const d = await open();
    const files = memoryFiles(d);
    const uploaded = await noteWithAttachment(d, files);
    await pushLocalChanges(contextOf(d));
    const gone = await noteWithAttachment(d, files);
    await pushLocalChanges(contextOf(d));
    await d.api.deleteAttachment(gone.attachmentId);
    const never = randomUUID();
    await d.deps.attachmentsRepo.insertPending({ id: never, note_id: uploaded.noteId });
    files.set(never, image());
    for (const id of [uploaded.attachmentId, gone.attachmentId, never])
      await d.deps.attachmentsRepo.softDelete(id);
    const deletes = vi.spyOn(d.api, "deleteAttachment");

    await pushLocalChanges(contextOf(d));
    expect(deletes.mock.calls.map(([id]) => id).sort()).toEqual(
      [uploaded.attachmentId, gone.attachmentId].sort(),
    );
    for (const id of [uploaded.attachmentId, gone.attachmentId, never]) {
      expect(await d.deps.attachmentsRepo.existsById(id)).toBe(false);
      expect(files.has(id)).toBe(false);
    }
    expect(await d.deps.attachmentsRepo.listPendingDeletion()).toEqual([]);
    await expect(d.api.getAttachment(uploaded.attachmentId)).rejects.toMatchObject({ status: 404 });
  });
});
