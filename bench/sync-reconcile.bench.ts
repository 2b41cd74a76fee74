// The reconcile of a fresh device against an account of 10^4 notes, through a harness host against
// the fake server, as a ratio to decrypting, merging and projecting the same entries alone: what
// planning, the hydrate requests, the database writes and the queue add; with the host commands
// the device sends per note. Beside it, the same run against that floor plus the server's own
// handling of the reconcile's requests, which the floor leaves out.
import { it } from "vitest";
import type { NoteEntry } from "../app/api/api-types";
import { chunkArray } from "../app/db/chunkArray";
import { noteDoc } from "../app/db/notesTestSupport";
import { HYDRATE_CHUNK } from "../app/sync/projectHydration";
import { nodeHttpInvoke } from "../tests/unit/api/node-http-invoke";
import { clientOn } from "../tests/unit/flows/apiClient";
import { openUser } from "../tests/unit/sync/projectMembers";
import {
  againstFloors,
  benchUsers,
  bracketMean,
  bracketText,
  commandMix,
  countCommands,
  loadAndServer,
  loadNow,
  mergeFloors,
  ms,
} from "./syncFigures";
import { personalNoteUpdates } from "../tests/support/personalNoteUpdates";

const NOTES = 10_000;

const users = benchUsers();

it("reconcile of a fresh device against 10^4 notes, against decrypting, merging and projecting alone", async () => {
  const writer = await openUser();
  users.push(writer);
  const now = Date.now();
  const docs = Array.from({ length: NOTES }, (_, i) =>
    noteDoc({ text: `note ${i} with a few words of text`, tags: i % 10 === 0 ? ["tagged"] : [] }),
  );
  const updates = await personalNoteUpdates(writer.dataKey, writer.userId, docs, (i) => now + i);
  for (const batch of chunkArray(updates, 1000)) await writer.device.api.push({ updates: batch });

  const reader = await openUser({ account: writer.device.account });
  users.push(reader);
  const entries: NoteEntry[] = [];
  for (const ids of chunkArray(
    updates.map((u) => u.note_id),
    HYDRATE_CHUNK,
  )) {
    entries.push(...(await reader.device.api.hydrate({ note_ids: ids })).entries);
  }
  // Each part's first run in the process is cold: the reconcile's planning, packing and writing
  // code compiles as it runs, while the floor's decrypting and merging warm up in its own first
  // run. Both are timed cold first (the floor, then a fresh device's reconcile), then warm.
  const coldFloor = await mergeFloors(entries, () => writer.dataKey, "before");
  const cold = await reconcileFresh(writer);
  console.log(
    `reconcile of ${NOTES} notes, each part's first run: ${cold.took.toFixed(0)} ms against decrypting, merging ` +
      `and projecting alone ${coldFloor.floor.toFixed(0)} ms (load ${coldFloor.load.toFixed(1)}): ` +
      `ratio ${(cold.took / coldFloor.floor).toFixed(2)}x`,
  );

  // What the server does for a reconcile (the manifest, then every chunk's hydrate), asked from
  // Node without a host one request at a time: its own handling, with the wire's encoding. The
  // reconcile waits for the manifest before anything else; the hydrates overlap its other work.
  const direct = clientOn(nodeHttpInvoke().invoke, reader.device.session.session_token);
  const serverAlone = async () => {
    const start = performance.now();
    const manifest = await direct.getManifest();
    for (const ids of chunkArray(
      manifest.notes.map((n) => n.note_id),
      HYDRATE_CHUNK,
    ))
      await direct.hydrate({ note_ids: ids });
    return ms(start);
  };
  await serverAlone();
  const serverBefore = { took: await serverAlone(), load: loadNow() };
  const before = await mergeFloors(entries, () => writer.dataKey, "before");
  const warm = await reconcileFresh(writer);
  const after = await mergeFloors(entries, () => writer.dataKey, "after");
  const server = {
    before: serverBefore.took,
    after: await serverAlone(),
    loadBefore: serverBefore.load,
    loadAfter: loadNow(),
  };
  const floorAndServer = (before.floor + after.floor) / 2 + bracketMean(server);
  console.log(
    `reconcile of ${NOTES} notes (${warm.held} held after): ${warm.took.toFixed(0)} ms against decrypting, merging ` +
      `and projecting alone: ${againstFloors(warm.took, before, after)}; ` +
      `${(warm.commands.total() / NOTES).toFixed(3)} host commands per note (${commandMix(warm.commands.byName)}); ${loadAndServer()}`,
  );
  console.log(
    `the same reconcile against the floor plus the server's own handling of its manifest and hydrates ` +
      `(${bracketText(server)}): ratio ${(warm.took / floorAndServer).toFixed(2)}x`,
  );
});

/** A new device of `writer`'s account reconciles against it: its time, commands and notes held. */
async function reconcileFresh(writer: Awaited<ReturnType<typeof openUser>>) {
  const fresh = await openUser({ account: writer.device.account });
  users.push(fresh);
  await fresh.device.deps.reconcileRepo.enqueuePlan({ force: false });
  const commands = countCommands(fresh.device.host);
  const start = performance.now();
  await fresh.sync.runReconcile(fresh.ctx, fresh.sync.reconcileSteps);
  const took = ms(start);
  const held = (await fresh.device.deps.notesRepo.listAllIds()).length;
  return { took, commands, held };
}
