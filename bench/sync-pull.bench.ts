// B's first pull of 10^4 notes A pushed, through two harness hosts against the fake server,
// as a ratio to decrypting and merging the same entries alone: what paging, the database and
// the bookkeeping of the pull add.
import { afterAll, beforeAll, it } from "vitest";
import * as Y from "yjs";
import type { NoteEntry } from "../app/api/api-types";
import { decryptEnvelope, envelopeEpoch } from "../app/crypto/envelope";
import { keySetGeneration } from "../app/crypto/keySet";
import { noteLabel } from "../app/crypto/labels";
import { startFakeServer, type FakeServer } from "../tests/fake-server/server";
import { newNote } from "../tests/unit/sync/pullSupport";
import { openUser, type User } from "../tests/unit/sync/projectMembers";

const NOTES = 10_000;
const users: User[] = [];
let server: FakeServer | undefined;
beforeAll(async () => {
  server = await startFakeServer();
});
afterAll(async () => {
  for (const user of users) await user.close();
  await server?.close();
});

const ms = (start: number) => performance.now() - start;

it(
  "B's first pull of 10^4 notes against decrypting and merging them alone",
  { timeout: 900_000 },
  async () => {
    const a = await openUser();
    users.push(a);
    for (let i = 0; i < NOTES; i++) await newNote(a.device, `note ${i} of the pull bench`);
    await a.sync.pushLocalChanges(a.ctx);
    const b = await openUser({ account: a.device.account });
    users.push(b);

    const entries: NoteEntry[] = [];
    for (let since = 0, more = true; more;) {
      const page = await a.device.api.pull({ since });
      entries.push(...(page.entries as unknown as NoteEntry[]));
      since = page.server_clock;
      more = page.has_more;
    }
    let start = performance.now();
    for (const entry of entries) {
      const key = keySetGeneration(a.dataKey, envelopeEpoch(entry.encrypted_blob))!;
      const update = await decryptEnvelope(key, entry.encrypted_blob, noteLabel(entry.note_id));
      const doc = new Y.Doc();
      Y.applyUpdate(doc, update);
      Y.encodeStateAsUpdate(doc);
      doc.destroy();
    }
    const alone = ms(start);

    start = performance.now();
    const change = await b.sync.pullRemote(b.ctx);
    const pull = ms(start);
    console.log(
      `pull of ${change.added?.length ?? 0} notes: ${pull.toFixed(0)} ms, decrypting and merging alone ` +
        `${alone.toFixed(0)} ms, ratio ${(pull / alone).toFixed(1)}x`,
    );
  },
);
