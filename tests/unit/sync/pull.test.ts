// The pull step on devices of the bench against the fake server: a note A pushes reaches B by
// the nudge, deletions, parked versions and the grants that open them, the page loop, and the
// faults of storing what was pulled.
import { randomUUID } from "node:crypto";
import { afterEach, describe, expect, it, vi } from "vitest";
import * as Y from "yjs";
import { encodeWire, type WireValue } from "../../../app/api/wire";
import { until } from "./device";
import type { NotesChange } from "../../../app/sync/appEvents";
import {
  appendText,
  changeNote,
  flipTask,
  newNote,
  newNotes,
  pullChange,
  scriptPulls,
  setReminder,
} from "./pullSupport";
import {
  countCalls,
  createProject,
  invite,
  openUser,
  storeProject,
  trust,
  wrapFor,
  type User,
} from "./projectMembers";
import { personalNoteUpdates } from "../../support/personalNoteUpdates";

const opened: User[] = [];
afterEach(async () => {
  for (const user of opened.splice(0)) await user.close();
});

async function user(account?: User): Promise<User> {
  const u = await openUser(account ? { account: account.device.account } : {});
  opened.push(u);
  return u;
}

const pull = pullChange;
const push = (u: User) => u.sync.pushLocalChanges(u.ctx);
const text = async (u: User, id: string) => (await u.device.deps.notesRepo.getById(id))?.plaintext;
const storedClock = async (u: User) => (await u.device.deps.accountRepo.get())?.last_synced_clock ?? 0;
const refuseWritesOf = (u: User, noteId: string) =>
  u.device.db.execute(
    `CREATE TRIGGER refuse_note BEFORE INSERT ON notes WHEN NEW.id = '${noteId}' ` +
      "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END",
  );
const allowWrites = (u: User) => u.device.db.execute("DROP TRIGGER refuse_note");
/**
 * A note A made and pushed, then changed and pushed again, B pulling in between when `held`;
 * answers both users and its id.
 */
async function changedOnA(
  text: string,
  appended: string,
  held: boolean,
): Promise<{ a: User; b: User; id: string }> {
  const a = await user();
  const b = await user(a);
  const id = await newNote(a.device, text);
  await push(a);
  if (held) await pull(b);
  await changeNote(a.device, id, appendText(appended));
  await push(a);
  return { a, b, id };
}
const decryptFailed = (id: string) =>
  `Failed to decrypt a note (${id}). It may have been encrypted with a different key.`;

/** A document that opens but cannot be read: a tag node without its attributes. */
function malformedTag(): Uint8Array {
  const doc = new Y.Doc();
  const paragraph = new Y.XmlElement("paragraph");
  paragraph.insert(0, [new Y.XmlElement("mention")]);
  doc.getXmlFragment("content").insert(0, [paragraph]);
  return Y.encodeStateAsUpdate(doc);
}

/** A document nested deeper than any reader of it can walk. */
function nestedDeep(depth = 5000): Uint8Array {
  const doc = new Y.Doc();
  doc.transact(() => {
    let parent: Y.XmlFragment | Y.XmlElement = doc.getXmlFragment("content");
    for (let i = 0; i < depth; i++) {
      const child = new Y.XmlElement("blockquote");
      parent.insert(0, [child]);
      parent = child;
    }
  });
  return Y.encodeStateAsUpdate(doc);
}

/** Pushes a personal note holding `doc` as it is, sealed properly; answers its id. */
async function pushSealed(u: User, doc: Uint8Array): Promise<string> {
  const updates = await personalNoteUpdates(u.dataKey, u.userId, [doc]);
  await u.device.api.push({ updates });
  return updates[0]!.note_id;
}

describe("pulling notes", () => {
  it("a note A pushes reaches B by the nudge with equal text, reported as added", async () => {
    const a = await user();
    const b = await user(a);
    b.device.engine.start();
    await until("B's socket", () => b.device.sockets[0]?.opened === true);
    const id = await newNote(a.device, "from A");
    await push(a);
    // B's engine runs the recording steps of the bench; its nudge pull is the real one here.
    await b.sync.runNudgePull(b.ctx, b.sync.syncSteps, undefined);
    expect(b.device.eventsNamed("notesChanged")).toContainEqual({ added: [id] });
    expect(await text(b, id)).toBe("from A");
    expect(await text(b, id)).toBe(await text(a, id));
  });

  it("reports the notes its pages wrote before it looks for parked versions to open", async () => {
    const a = await user();
    const b = await user(a);
    const id = await newNote(a.device, "from A");
    await push(a);
    const parkedRows = b.device.deps.pendingKeyRepo;
    const listAll = parkedRows.listAll.bind(parkedRows);
    let release!: () => void;
    const asked = new Promise<void>((resolve) => {
      parkedRows.listAll = async () => {
        resolve();
        await new Promise<void>((r) => (release = r));
        return listAll();
      };
    });

    const pulled = b.sync.pullRemote(b.ctx);
    await asked;
    expect(b.device.eventsNamed("notesChanged")).toEqual([{ added: [id] }]);
    expect(await text(b, id)).toBe("from A");
    release();
    expect(await pulled).toEqual({});
    expect(b.device.eventsNamed("notesChanged")).toEqual([{ added: [id] }]);
  });

  it.each<[string, (update: Uint8Array) => Uint8Array, NotesChange]>([
    ["a text edit is edited in place", appendText("more"), { updated: ["id"], edited: ["id"] }],
    ["a task flag changes a filter column", flipTask, { updated: ["id"] }],
    ["a reminder changes a filter column", setReminder(Date.now() + 60_000), { updated: ["id"] }],
  ])("an update of a note B holds: %s", async (_, edit, reported) => {
    const a = await user();
    const b = await user(a);
    const id = await newNote(a.device, "held");
    await push(a);
    await pull(b);
    await changeNote(a.device, id, edit);
    await push(a);
    const ids = (list?: readonly string[]) => list?.map(() => id);
    expect(await pull(b)).toEqual({ updated: ids(reported.updated), edited: ids(reported.edited) });
  });

  it("a deletion of a note B never had reports nothing; of one it holds, reports it deleted", async () => {
    const a = await user();
    const b = await user(a);
    const [kept, never] = [await newNote(a.device, "kept"), await newNote(a.device, "never")];
    await push(a);
    expect(await pull(b)).toEqual({ added: [kept, never] });
    await b.device.deps.notesRepo.deleteById(never);
    await a.device.api.deleteNote(kept);
    await a.device.api.deleteNote(never);
    expect(await pull(b)).toEqual({ deleted: [kept] });
    expect(await b.device.deps.notesRepo.getById(kept)).toBeUndefined();
    expect(await b.device.deps.notesRepo.getSyncState(kept)).toMatchObject({ server_clock: null, dirty: 0 });
  });

  it("parks a version of a missing generation, keeps the newer one, and opens it with the grant", async () => {
    const [a, b, c] = [await user(), await user(), await user()];
    const { projectId, keySet } = await createProject(a);
    await invite(a, b, projectId, keySet);
    await invite(a, c, projectId, keySet);
    await trust(a, b);
    await a.device.api.removeMember(projectId, c.userId);
    await pull(a); // rotates to epoch 1 and grants it to B
    const id = await newNote(a.device, "first", projectId);
    await push(a);
    await changeNote(a.device, id, appendText("second"));
    await push(a);

    // B does not trust A yet: the grant is deferred and the note waits.
    expect(await pull(b)).toEqual({});
    const parked = await b.device.deps.pendingKeyRepo.listAll();
    expect(parked.map((r) => [r.note_id, r.epoch])).toEqual([[id, 1]]);
    expect(b.device.eventsNamed("rekeyDeferred")).toMatchObject([[{ projectId, reason: "unknown" }]]);

    // Trusted now, but the note's write fails: the parked row stays for the next drain.
    await trust(b, a);
    await refuseWritesOf(b, id);
    expect(await pull(b)).toEqual({});
    expect(await b.device.deps.pendingKeyRepo.listAll()).toHaveLength(1);
    expect(b.device.logged(`sync.drainPendingKeys: keeping ${id}`)).toHaveLength(1);
    expect(b.device.eventsNamed("syncError")).toEqual([]);

    await allowWrites(b);
    expect(await pull(b)).toEqual({ added: [id] });
    expect(await text(b, id)).toBe(await text(a, id));
    expect(await b.device.deps.pendingKeyRepo.listAll()).toEqual([]);
    // The empty list went out once, after the pull whose grant was deferred.
    expect(b.device.eventsNamed("rekeyDeferred")).toMatchObject([[{ projectId }], []]);
  });
});

describe("batches of versions", () => {
  it("merges two versions of a note in one page into one row, and the same page again changes nothing", async () => {
    const { a, b, id } = await changedOnA("one", "two", false);
    const other = await newNote(a.device, "other");
    await push(a);
    const page = await a.device.api.pull({ since: 0 });
    expect(page.entries.map((e) => e.note_id)).toEqual([id, id, other]);
    const begins = countCalls(b, "pull");
    const transactions = vi.spyOn(b.device.db, "transaction");

    expect(await pull(b)).toEqual({ added: [id, other], updated: [id] });
    expect(begins.calls).toHaveLength(1);
    // The page's notes and the clock in one transaction.
    expect(transactions).toHaveBeenCalledTimes(1);
    const row = await b.device.deps.notesRepo.getById(id);
    expect(row?.plaintext).toBe(await text(a, id));
    expect(row?.server_clock).toBe(page.entries[1]!.server_clock);

    await scriptPulls(a.email, [page as unknown as WireValue]);
    await pull(b);
    const again = await b.device.deps.notesRepo.getById(id);
    expect(again?.crdt_doc).toEqual(row?.crdt_doc);
    expect(again?.server_clock).toBe(row?.server_clock);
  });

  it("opens a project's notes after a rekey entry of the same page with the key set it brought", async () => {
    const a = await user();
    const b = await user(a);
    const projectId = randomUUID();
    const older = a.crypto.randomKey();
    const newer = a.crypto.appendKeyGeneration(older, a.crypto.randomKey());
    await a.device.api.createProject({
      project_id: projectId,
      meta_note_id: randomUUID(),
      encrypted_project_key: await wrapFor(a, projectId, newer),
      encrypted_metadata: new Uint8Array([1]),
    });
    await storeProject(a, projectId, newer);
    await storeProject(b, projectId, older);
    const [before, after] = [
      await newNote(a.device, "before", projectId),
      await newNote(a.device, "after", projectId),
    ];
    await push(a);
    const pulled = await a.device.api.pull({ since: 0 });
    const [first, second] = [before, after].map((id) => pulled.entries.find((e) => e.note_id === id)!);
    const rekey = { type: "rekey", project_id: projectId, server_clock: first!.server_clock };
    const page = { entries: [first, rekey, second], has_more: false, server_clock: pulled.server_clock };
    await scriptPulls(a.email, [page as unknown as WireValue]);

    expect(await pull(b)).toEqual({ added: [after, before] });
    // The note after the rekey was opened at once, not parked with a key set read before it.
    expect(b.device.logged(`sync.pullRemote: note ${before} `)[0]?.line).toContain("MISSING -> awaiting key");
    expect(b.device.logged(`sync.pullRemote: note ${after} `)[0]?.line).toContain("have key -> decrypting");
    expect(await text(b, after)).toBe("after");
    expect(await b.device.deps.pendingKeyRepo.listAll()).toEqual([]);
  });
});

describe("a note whose server clock went stale", () => {
  it("an edit made after the server served an older version again reaches the other device", async () => {
    const { a, b, id } = await changedOnA("one", "two", false);
    const page = await a.device.api.pull({ since: 0 });
    await pull(b);
    const current = (await b.device.deps.notesRepo.getSyncState(id))?.server_clock;
    const older = page.entries.find((e) => e.note_id === id && e.server_clock < current!)!;
    const replay = { entries: [older], has_more: false, server_clock: page.server_clock };
    await scriptPulls(a.email, [replay as unknown as WireValue]);
    await pull(b);
    expect((await b.device.deps.notesRepo.getSyncState(id))?.server_clock).toBe(current);

    await changeNote(b.device, id, appendText("three, from B"));
    await push(b);
    expect((await b.device.deps.notesRepo.getSyncState(id))?.dirty).toBe(0);
    await pull(a);
    expect(await text(a, id)).toContain("three, from B");
  });

  it("an edit the server refuses as a conflict is merged with the server's version and sent again", async () => {
    const { a, b, id } = await changedOnA("one", "two, from A", true);
    // B's pull moves past A's version without it: no later pull serves it to B.
    const { server_clock } = await a.device.api.pull({ since: 0 });
    await scriptPulls(a.email, [{ entries: [], has_more: false, server_clock }]);
    await pull(b);

    await changeNote(b.device, id, appendText("three, from B"));
    const pushes = countCalls(b, "push");
    await push(b);
    expect(pushes.calls).toHaveLength(2);
    expect(b.device.logged(`sync.pushPending: error for ${id}: stale last_seen_clock`)).toHaveLength(1);
    expect((await b.device.deps.notesRepo.getSyncState(id))?.dirty).toBe(0);
    expect(await text(b, id)).toContain("two, from A");
    await pull(a);
    expect(await text(a, id)).toContain("three, from B");
    expect(await text(a, id)).toBe(await text(b, id));
  });
});

describe("the page loop", () => {
  it("follows the largest clock, skips unknown entries, and stores storage only when both came", async () => {
    const a = await user();
    const pulls = countCalls(a, "pull");
    await scriptPulls(a.email, [
      { entries: [], has_more: true, server_clock: 7 },
      {
        entries: [{ type: "something_new", server_clock: 9 }],
        has_more: false,
        server_clock: 8,
        bytes_used: 5,
      },
    ]);
    expect(await pull(a)).toEqual({});
    expect(pulls.calls).toEqual([[{ since: 0, limit: 500 }], [{ since: 7, limit: 500 }]]);
    expect(await storedClock(a)).toBe(9);
    expect(a.ctx.lastSyncedClock).toBe(9);
    expect(a.device.logged('sync.pullRemote: ignoring unknown pull entry type "something_new"')).toHaveLength(
      1,
    );
    expect(a.device.eventsNamed("storageChanged")).toEqual([]);
    expect(await a.device.deps.accountRepo.get()).toMatchObject({ storage_bytes_used: null });

    await scriptPulls(a.email, [
      { entries: [], has_more: false, server_clock: 9, bytes_used: 5, bytes_limit: 50 },
    ]);
    await pull(a);
    expect(a.device.eventsNamed("storageChanged")).toEqual([{ bytesUsed: 5, bytesLimit: 50 }]);
    expect(await a.device.deps.accountRepo.get()).toMatchObject({
      storage_bytes_used: 5,
      storage_bytes_limit: 50,
    });

    await scriptPulls(a.email, [{ entries: [], has_more: true, server_clock: 20 }, { fail_status: 500 }]);
    await expect(pull(a)).rejects.toThrow();
    expect(await storedClock(a)).toBe(9);
    expect(a.ctx.lastSyncedClock).toBe(9);
  });

  it("pulls from the stored clock when it is not the one the engine reached last", async () => {
    const a = await user();
    const b = await user(a);
    const id = await newNote(a.device, "from A");
    await push(a);
    await pull(b);
    const reached = b.ctx.lastSyncedClock;
    expect(reached).toBeGreaterThan(0);
    await b.device.db.execute("DELETE FROM notes");
    await b.device.deps.accountRepo.updateSyncClock(0);
    const pulls = countCalls(b, "pull");

    expect(await pull(b)).toEqual({ added: [id] });
    // The page from the engine's own clock was asked for on the way, and dropped.
    expect(pulls.calls).toEqual([[{ since: reached, limit: 500 }], [{ since: 0, limit: 500 }]]);
    expect(await text(b, id)).toBe("from A");
    // The server's clock is shared with the other accounts of the run, which may have moved it on.
    expect(await storedClock(b)).toBeGreaterThanOrEqual(reached);
  });
});

describe("storing what was pulled", () => {
  it("a refused write ends the pull with the clock unstored; the next pull stores the version", async () => {
    const a = await user();
    const b = await user(a);
    const [first, refused] = [await newNote(a.device, "one"), await newNote(a.device, "two")];
    await push(a);
    await refuseWritesOf(b, refused);
    await expect(pull(b)).rejects.toThrow(/refused by the test/);
    expect(await storedClock(b)).toBe(0);
    expect(b.device.eventsNamed("syncError")).toEqual([]);
    // The two came in one batch, which is rolled back whole.
    expect(await text(b, first)).toBeUndefined();
    await allowWrites(b);
    expect(await pull(b)).toEqual({ added: [first, refused] });
    expect(await text(b, refused)).toBe("two");
    expect(await storedClock(b)).toBeGreaterThan(0);
  });

  it("a refused clock write rolls back the last batch it is sent in, and the next pull stores it", async () => {
    const a = await user();
    const b = await user(a);
    const id = await newNote(a.device, "one");
    await push(a);
    await b.device.db.execute(
      "CREATE TRIGGER refuse_clock BEFORE UPDATE OF last_synced_clock ON account " +
        "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END",
    );
    await expect(pull(b)).rejects.toThrow(/refused by the test/);
    expect(await text(b, id)).toBeUndefined();
    await b.device.db.execute("DROP TRIGGER refuse_clock");
    expect(await pull(b)).toEqual({ added: [id] });
    expect(await storedClock(b)).toBeGreaterThan(0);
  });

  it("a batch that fails is never followed by the next page's batch, and both come again", async () => {
    const a = await user();
    const b = await user(a);
    const [first, second] = [await newNote(a.device, "page one"), await newNote(a.device, "page two")];
    await push(a);
    const { entries, server_clock } = await a.device.api.pull({ since: 0 });
    const pages = [
      { entries: [entries[0]], has_more: true, server_clock: entries[0]!.server_clock },
      { entries: [entries[1]], has_more: false, server_clock },
    ];
    await scriptPulls(a.email, pages as unknown as WireValue[]);
    await refuseWritesOf(b, first);
    await expect(pull(b)).rejects.toThrow(/refused by the test/);
    // The second page had been fetched while the first was written; it was not written after it.
    expect(await text(b, second)).toBeUndefined();
    expect(await storedClock(b)).toBe(0);
    await allowWrites(b);
    expect(await pull(b)).toEqual({ added: [first, second] });
  });

  it("the last page goes in batches: a refused one keeps those before it, stores no clock, and comes again", async () => {
    const a = await user();
    const b = await user(a);
    await newNotes(
      a.device,
      Array.from({ length: 150 }, (_, i) => `note ${i}`),
    );
    await push(a);
    const ids = (await a.device.api.pull({ since: 0, limit: 500 })).entries.map((e) => String(e.note_id));
    expect(ids).toHaveLength(150);
    await refuseWritesOf(b, ids[120]!);
    await expect(pull(b)).rejects.toThrow(/refused by the test/);
    // The first hundred went in a transaction of their own; the refused one's batch is rolled back.
    expect(await text(b, ids[10]!)).toBe("note 10");
    expect(await text(b, ids[140]!)).toBeUndefined();
    expect(await storedClock(b)).toBe(0);
    await allowWrites(b);
    await pull(b);
    expect((await b.device.deps.notesRepo.listAllIds()).sort()).toEqual([...ids].sort());
    expect(await storedClock(b)).toBeGreaterThan(0);
  });

  it("a version that cannot be opened is skipped with the user's text, and the clock moves on", async () => {
    const a = await user();
    const id = randomUUID();
    const sealed = new Uint8Array(60).fill(7);
    sealed[0] = 1;
    await scriptPulls(a.email, [
      {
        entries: [
          { type: "crdt_update", note_id: id, encrypted_blob: sealed, server_clock: 4, created_at: 1 },
        ],
        has_more: false,
        server_clock: 4,
      },
    ]);
    expect(await pull(a)).toEqual({});
    expect(a.device.eventsNamed("syncError")).toEqual([
      `Failed to decrypt a note (${id}). It may have been encrypted with a different key.`,
    ]);
    expect(a.device.logged(`sync.pullRemote: failed to decrypt note ${id}: `)).toHaveLength(1);
    expect(await storedClock(a)).toBe(4);
  });

  it.each([
    ["a tag node without attributes", malformedTag],
    ["nesting 5000 deep", () => nestedDeep()],
  ])(
    "a version that opens but cannot be read (%s) is skipped with the user's text, in the pull and the drain",
    async (_, doc) => {
      const a = await user();
      const b = await user(a);
      const before = await newNote(a.device, "before");
      await push(a);
      const unreadable = await pushSealed(a, doc());
      const after = await newNote(a.device, "after");
      await push(a);

      expect(await pull(b)).toEqual({ added: [before, after] });
      expect(b.device.eventsNamed("syncError")).toEqual([decryptFailed(unreadable)]);
      expect(b.device.logged(`sync.pullRemote: failed to decrypt note ${unreadable}: `)).toHaveLength(1);
      // Past the unreadable version: the clock of the note after it (other files share the server).
      const afterClock = (await b.device.deps.notesRepo.getSyncState(after))?.server_clock ?? Infinity;
      expect(await storedClock(b)).toBeGreaterThanOrEqual(afterClock);
      expect(await b.device.deps.notesRepo.getByIdIncludingDeleted(unreadable)).toBeUndefined();

      // The same version parked: the drain drops it with the text instead of keeping it for ever.
      const [entry] = (await a.device.api.pull({ since: 0 })).entries.filter((e) => e.note_id === unreadable);
      await b.device.db.transaction((tx) =>
        b.device.deps.pendingKeyRepo.withTx(tx).upsert({
          note_id: unreadable,
          project_id: null,
          epoch: 0,
          entry: encodeWire(entry as unknown as WireValue),
          created_at: Date.now(),
        }),
      );
      expect(await pull(b)).toEqual({});
      expect(await b.device.deps.pendingKeyRepo.listAll()).toEqual([]);
      expect(b.device.logged(`sync.drainPendingKeys: dropping ${unreadable}: `)).toHaveLength(1);
      expect(b.device.eventsNamed("syncError")).toEqual([
        decryptFailed(unreadable),
        decryptFailed(unreadable),
      ]);
    },
  );

  it("a pull that fails after storing its clock still reports the notes it merged", async () => {
    const a = await user();
    const b = await user(a);
    const id = await newNote(a.device, "merged before the failure");
    await push(a);
    const page = await a.device.api.pull({ since: 0 });
    // An owed rekey needs the account's own key-pair seed, and B's cannot be opened.
    await scriptPulls(a.email, [{ ...page, owed_rekeys: [randomUUID()] } as unknown as WireValue]);
    await b.device.db.transaction((tx) =>
      tx.execute("UPDATE account SET encrypted_keypair_seed = ?", [new Uint8Array(60).fill(1)]),
    );

    await b.sync.runNudgePull(b.ctx, b.sync.syncSteps, undefined);

    expect(b.device.logged("sync: pull after ws nudge failed: ")).toHaveLength(1);
    expect(await storedClock(b)).toBe(page.server_clock);
    expect(b.device.eventsNamed("notesChanged")).toEqual([{ added: [id] }]);
    expect(await text(b, id)).toBe("merged before the failure");
  });

  it("a local edit committed as the merge begins is kept in the merged row and stays dirty", async () => {
    const { b, id } = await changedOnA("base", "from A", true);

    const db = b.device.db;
    const transaction = db.transaction.bind(db);
    let raced = false;
    db.transaction = ((fn) => {
      if (!raced) {
        raced = true;
        void changeNote(b.device, id, appendText("from B"));
      }
      return transaction(fn);
    }) as typeof db.transaction;
    await pull(b);
    db.transaction = transaction;

    const merged = await text(b, id);
    expect(merged).toContain("from A");
    expect(merged).toContain("from B");
    expect((await b.device.deps.notesRepo.getSyncState(id))?.dirty).toBe(1);
  });

  it("attachment ids that are not ids make no row; the others become pending downloads", async () => {
    const a = await user();
    const b = await user(a);
    const id = await newNote(a.device, "with files");
    await push(a);
    const [entry] = (await a.device.api.pull({ since: 0 })).entries.filter((e) => e.note_id === id);
    const good = randomUUID();
    await scriptPulls(a.email, [
      {
        entries: [{ ...entry!, attachments_added: ["../x", good], attachments_removed: ["../y"] }],
        has_more: false,
        server_clock: entry!.server_clock,
      },
    ]);
    await pull(b);
    const rows = await b.device.deps.attachmentsRepo.listByNoteIdUncached(id);
    expect(rows.map((r) => [r.id, r.pending_download])).toEqual([[good, 1]]);
    expect(await b.device.deps.attachmentsRepo.existsById("../x")).toBe(false);
    expect(b.device.logged("sync.pullRemote: skipped an attachment id")).toHaveLength(2);
  });
});
