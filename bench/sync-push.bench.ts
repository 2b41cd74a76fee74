// The push step and an attachment upload against the fake server through a harness host, each as
// a ratio to its own unavoidable work alone: for the notes, sealing them and the server's handling
// of the same request; for the upload, compressing and sealing. With the host commands per note.
import { randomUUID } from "node:crypto";
import { afterAll, beforeAll, it } from "vitest";
import type { PushUpdate } from "../app/api/api-types";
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
import { nodeHttpInvoke } from "../tests/unit/api/node-http-invoke";
import { clientOn } from "../tests/unit/flows/apiClient";
import { commandMix, countCommands, load, median, ms } from "./syncFigures";

let device: Device | undefined;
let server: FakeServer | undefined;
beforeAll(async () => {
  server = await startFakeServer();
});
afterAll(async () => {
  await device?.close();
  await server?.close();
});

interface Round {
  push: number;
  sealing: number;
  server: number;
  ratio: number;
  commands: number;
  mix: string;
}

/** 10^3 new dirty notes: sealing them alone, their push, and the same request from Node alone. */
async function pushRound(d: Device, counted: ReturnType<typeof countCommands>): Promise<Round> {
  const { key, epoch } = newestKey(d.deps.accountRepo.getDataKey()!);
  const ids: string[] = [];
  for (let i = 0; i < 1000; i++) ids.push(await dirtyNote(d));
  const docs = await Promise.all(ids.map(async (id) => (await d.deps.notesRepo.getById(id))!.crdt_doc));
  let start = performance.now();
  const sealed: Uint8Array[] = [];
  for (let i = 0; i < ids.length; i++)
    sealed.push(await encryptEnvelope(key, docs[i]!, noteLabel(ids[i]!), epoch));
  const sealing = ms(start);
  counted.reset();
  start = performance.now();
  await pushLocalChanges(contextOf(d));
  const push = ms(start);
  const commands = counted.total() / 1000;
  const mix = commandMix(counted.byName);

  // The same request once more (each note at the clock it now has), from Node without a host:
  // the server's own handling of it, with the wire's encoding.
  const updates: PushUpdate[] = [];
  for (let i = 0; i < ids.length; i++) {
    updates.push({
      note_id: ids[i]!,
      encrypted_blob: sealed[i]!,
      owner_user_id: d.session.user_id,
      project_id: undefined,
      type: undefined,
      created_at: Date.now(),
      last_seen_clock: (await d.deps.notesRepo.getSyncState(ids[i]!))!.server_clock ?? undefined,
    });
  }
  const direct = clientOn(nodeHttpInvoke().invoke, d.session.session_token);
  start = performance.now();
  await direct.push({ updates });
  const server = ms(start);
  return {
    push,
    sealing,
    server,
    ratio: push / (sealing + server),
    commands,
    mix,
  };
}

const roundText = (r: Round): string =>
  `${r.push.toFixed(0)} ms, sealing alone ${r.sealing.toFixed(0)} ms and the server's handling alone ` +
  `${r.server.toFixed(0)} ms, ratio ${r.ratio.toFixed(2)}x`;

it("push of 10^3 dirty notes, and a 10 MB upload, against sealing alone", async () => {
  device = await openDevice();
  const d = device;
  const { key, epoch } = newestKey(d.deps.accountRepo.getDataKey()!);

  // The first round runs every part cold (the push's code, the sealing, the server's handler);
  // the figure is the median of the five rounds after it, each part as warm as the others.
  const counted = countCommands(d.host);
  const cold = await pushRound(d, counted);
  const rounds: Round[] = [];
  for (let i = 0; i < 5; i++) rounds.push(await pushRound(d, counted));
  const mid = rounds.find((r) => r.ratio === median(rounds.map((x) => x.ratio)))!;
  console.log(
    `push of 1000 notes: ${roundText(mid)} (median of 5 rounds: ` +
      `${rounds.map((r) => r.ratio.toFixed(2)).join(", ")}; the cold first round ${roundText(cold)}); ` +
      `${mid.commands.toFixed(3)} host commands per note (${mid.mix}); ${load()}`,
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
  let start = performance.now();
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
