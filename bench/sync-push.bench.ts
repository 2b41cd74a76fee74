// The push step and an attachment upload against the fake server through a harness host, each as
// a ratio to its own unavoidable work alone: for the notes, sealing them and the server's handling
// of the same request; for the upload, compressing and sealing. With the host commands per note.
import { randomUUID } from "node:crypto";
import { afterAll, beforeAll, it } from "vitest";
import type { PushUpdate } from "../app/api/api-types";
import { encryptEnvelope } from "../app/crypto/envelope";
import { noteLabel, attachmentLabel } from "../app/crypto/labels";
import { noteDoc, seedNotes } from "../app/db/notesTestSupport";
import { compressAttachment } from "../app/sync/attachments/codec";
import { uploadPendingAttachments } from "../app/sync/attachments/upload";
import { newestKey } from "../app/sync/projectKeys";
import { pushLocalChanges } from "../app/sync/push/pushLocalChanges";
import { startFakeServer, type FakeServer } from "../tests/fake-server/server";
import { openDevice, type Device } from "../tests/unit/sync/device";
import { contextOf, dirtyNote, memoryFiles } from "../tests/unit/sync/syncBench";
import { nodeHttpInvoke } from "../tests/unit/api/node-http-invoke";
import { clientOn } from "../tests/unit/flows/apiClient";
import {
  bracketMean,
  bracketText,
  commandMix,
  countCommands,
  load,
  loadNow,
  median,
  ms,
  type Bracket,
} from "./syncFigures";
import { personalNoteUpdates } from "../tests/support/personalNoteUpdates";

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
  /** Sealing the round's documents and the server's handling of a request like the push's. */
  sealing: Bracket;
  server: Bracket;
  floor: Bracket;
  ratio: number;
  commands: number;
  mix: string;
}

type DirectClient = ReturnType<typeof clientOn>;

/** Sends `updates` from Node without a host; answers its time and the notes at their new clocks. */
async function sendDirect(direct: DirectClient, updates: PushUpdate[]): Promise<[number, PushUpdate[]]> {
  const start = performance.now();
  const { results } = await direct.push({ updates });
  const took = ms(start);
  const again = updates.map((u, i) => {
    const result = results[i];
    if (!result || !("status" in result)) throw new Error(`the direct push refused ${u.note_id}`);
    return { ...u, last_seen_clock: result.server_clock };
  });
  return [took, again];
}

/** Sealing the documents alone, as the push seals them: the time and the envelopes. */
async function sealAll(key: Uint8Array, epoch: number, ids: string[], docs: Uint8Array[]) {
  const start = performance.now();
  const sealed: Uint8Array[] = [];
  for (let i = 0; i < ids.length; i++)
    sealed.push(await encryptEnvelope(key, docs[i]!, noteLabel(ids[i]!), epoch));
  return { sealing: ms(start), sealed };
}

/**
 * 10^3 new dirty notes: their push, against its floor timed before and after it (sealing them
 * alone, and the server's handling of a request like the push's sent from Node alone). Before the
 * push the request is `previous` (the notes of the round before, at their clocks: the push's own
 * notes cannot reach the server ahead of it); after it, the push's notes at the clocks they now
 * have. Answers the round and the request the next round sends before its push.
 */
async function pushRound(
  d: Device,
  counted: ReturnType<typeof countCommands>,
  direct: DirectClient,
  previous: PushUpdate[],
): Promise<[Round, PushUpdate[]]> {
  const { key, epoch } = newestKey(d.deps.accountRepo.getDataKey()!);
  const ids: string[] = [];
  for (let i = 0; i < 1000; i++) ids.push(await dirtyNote(d));
  const docs = await Promise.all(ids.map(async (id) => (await d.deps.notesRepo.getById(id))!.crdt_doc));
  const loadBefore = loadNow();
  const { sealing: sealingBefore, sealed } = await sealAll(key, epoch, ids, docs);
  const [serverBefore] = await sendDirect(direct, previous);
  counted.reset();
  const start = performance.now();
  await pushLocalChanges(contextOf(d));
  const push = ms(start);
  const commands = counted.total() / 1000;
  const mix = commandMix(counted.byName);

  // The same request once more (each note at the clock it now has), from Node without a host:
  // the server's own handling of it, with the wire's encoding; then the sealing again.
  const loadAfter = loadNow();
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
  const [serverAfter, next] = await sendDirect(direct, updates);
  const { sealing: sealingAfter } = await sealAll(key, epoch, ids, docs);
  const bracket = (before: number, after: number): Bracket => ({ before, after, loadBefore, loadAfter });
  const floor = bracket(sealingBefore + serverBefore, serverAfter + sealingAfter);
  return [
    {
      push,
      sealing: bracket(sealingBefore, sealingAfter),
      server: bracket(serverBefore, serverAfter),
      floor,
      ratio: push / bracketMean(floor),
      commands,
      mix,
    },
    next,
  ];
}

/** A first request for the round before the first: 10^3 other notes put on the server from Node. */
async function firstPrevious(d: Device, direct: DirectClient): Promise<PushUpdate[]> {
  const docs = new Array<Uint8Array>(1000).fill(noteDoc({ text: "hello" }));
  const updates = await personalNoteUpdates(d.deps.accountRepo.getDataKey()!, d.session.user_id, docs);
  return (await sendDirect(direct, updates))[1];
}

const roundText = (r: Round): string =>
  `${r.push.toFixed(0)} ms, floor ${bracketText(r.floor)} (sealing alone ${r.sealing.before.toFixed(0)} and ` +
  `${r.sealing.after.toFixed(0)} ms, the server's handling alone ${r.server.before.toFixed(0)} and ` +
  `${r.server.after.toFixed(0)} ms), ratio ${r.ratio.toFixed(2)}x`;

it("push of 10^3 dirty notes, and a 10 MB upload, against sealing alone", async () => {
  device = await openDevice();
  const d = device;
  const { key, epoch } = newestKey(d.deps.accountRepo.getDataKey()!);

  // The first round runs the push's code cold (the sealing and the server's handler ran once for
  // the request its floor sends first); the figure is the median of the five rounds after it,
  // each part as warm as the others.
  const counted = countCommands(d.host);
  const direct = clientOn(nodeHttpInvoke().invoke, d.session.session_token);
  let previous = await firstPrevious(d, direct);
  const [cold, afterCold] = await pushRound(d, counted, direct, previous);
  previous = afterCold;
  const rounds: Round[] = [];
  for (let i = 0; i < 5; i++) {
    const [round, next] = await pushRound(d, counted, direct, previous);
    rounds.push(round);
    previous = next;
  }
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
