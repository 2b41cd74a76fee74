// The push step and an attachment upload against the fake server through a harness host, each as
// a ratio to its own sealing work alone: what the database, the wire and the server add.
import { randomUUID } from "node:crypto";
import { afterAll, beforeAll, it } from "vitest";
import { encryptEnvelope } from "../app/crypto/envelope";
import { noteLabel, attachmentLabel } from "../app/crypto/labels";
import { seedNotes } from "../app/db/notesTestSupport";
import { compressAttachment } from "../app/sync/attachments/codec";
import { uploadPendingAttachments } from "../app/sync/attachments/upload";
import { newestKey } from "../app/sync/projectKeys";
import { pushLocalChanges } from "../app/sync/push/pushLocalChanges";
import { startFakeServer, type FakeServer } from "../tests/fake-server/server";
import { openDevice, type Device } from "../tests/unit/sync/device";
import { contextOf, dirtyNote, memoryFiles } from "../tests/unit/sync/syncBench";

let device: Device | undefined;
let server: FakeServer | undefined;
beforeAll(async () => {
  server = await startFakeServer();
});
afterAll(async () => {
  await device?.close();
  await server?.close();
});

const ms = (start: number) => performance.now() - start;

it("push of 10^3 dirty notes, and a 10 MB upload, against sealing alone", async () => {
  device = await openDevice();
  const d = device;
  const { key, epoch } = newestKey(d.deps.accountRepo.getDataKey()!);

  const ids: string[] = [];
  for (let i = 0; i < 1000; i++) ids.push(await dirtyNote(d));
  const docs = await Promise.all(ids.map(async (id) => (await d.deps.notesRepo.getById(id))!.crdt_doc));
  let start = performance.now();
  for (let i = 0; i < ids.length; i++) await encryptEnvelope(key, docs[i]!, noteLabel(ids[i]!), epoch);
  const sealing = ms(start);
  start = performance.now();
  await pushLocalChanges(contextOf(d));
  const push = ms(start);
  console.log(
    `push of 1000 notes: ${push.toFixed(0)} ms, sealing alone ${sealing.toFixed(0)} ms, ratio ${(push / sealing).toFixed(1)}x`,
  );

  const files = memoryFiles(d);
  const noteId = randomUUID();
  await seedNotes(d.deps.notesRepo, [
    { id: noteId, created_at: Date.now(), owner_user_id: d.session.user_id },
  ]);
  await d.deps.notesRepo.markDirty(noteId);
  await pushLocalChanges(contextOf(d));
  const attachmentId = randomUUID();
  // Half noise, half runs: compressible like a screenshot, not like zeros.
  const bytes = new Uint8Array(10_000_000);
  for (let i = 0; i < bytes.length; i++) bytes[i] = i % 2048 < 1024 ? (Math.random() * 256) | 0 : 7;
  files.set(attachmentId, bytes);
  await d.deps.attachmentsRepo.insertPending({ id: attachmentId, note_id: noteId, mime_type: "image/png" });
  start = performance.now();
  const stored = compressAttachment(bytes);
  await encryptEnvelope(key, stored.bytes, attachmentLabel(attachmentId), epoch);
  const alone = ms(start);
  start = performance.now();
  await uploadPendingAttachments(d.deps, d.deps.accountRepo.getDataKey()!);
  const upload = ms(start);
  console.log(
    `upload of 10 MB: ${upload.toFixed(0)} ms, compressing and sealing alone ${alone.toFixed(0)} ms, ratio ${(upload / alone).toFixed(1)}x`,
  );
});
