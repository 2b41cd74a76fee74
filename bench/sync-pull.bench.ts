// B's first pull of 10^4 notes A pushed, through two harness hosts against the fake server, as a
// ratio to decrypting, merging and projecting the same entries alone: what paging, the database
// and the bookkeeping of the pull add; with the host commands B sends per entry. Then the same
// for 10^4 notes spread over five projects, each project's key set in play.
import { randomUUID } from "node:crypto";
import { it } from "vitest";
import type { NoteEntry } from "../app/api/api-types";
import type { NotesChange } from "../app/sync/appEvents";
import { mergeNotesChanges } from "../app/sync/changeTracker";
import { noteDoc } from "../app/db/notesTestSupport";
import { newNotes } from "../tests/unit/sync/pullSupport";
import { createProject, openUser, storeProject, type User } from "../tests/unit/sync/projectMembers";
import {
  againstFloors,
  benchUsers,
  commandMix,
  countCommands,
  loadAndServer,
  mergeFloors,
  ms,
} from "./syncFigures";

const NOTES = 10_000;
const PROJECTS = 5;
const users = benchUsers();

async function allEntries(u: User, from: number): Promise<NoteEntry[]> {
  const entries: NoteEntry[] = [];
  for (let since = from, more = true; more;) {
    const page = await u.device.api.pull({ since });
    entries.push(...(page.entries as unknown as NoteEntry[]));
    since = page.server_clock;
    more = page.has_more;
  }
  return entries;
}

/** B pulls what A pushed; printed against the floor of the same entries. */
async function measure(what: string, a: User, b: User, keySetOf: (e: NoteEntry) => Uint8Array) {
  const entries = await allEntries(a, (await b.device.deps.accountRepo.get())?.last_synced_clock ?? 0);
  const before = await mergeFloors(entries, keySetOf, "before");
  const commands = countCommands(b.device.host);
  const reported = b.device.eventsNamed("notesChanged").length;
  const start = performance.now();
  const change = await b.sync.pullRemote(b.ctx);
  const pull = ms(start);
  const after = await mergeFloors(entries, keySetOf, "after");
  // The pull reports what its pages wrote itself and answers the rest.
  const changes = [...b.device.eventsNamed("notesChanged").slice(reported), change] as NotesChange[];
  const held = mergeNotesChanges(changes).added?.length ?? 0;
  console.log(
    `${what}: ${held} notes in ${pull.toFixed(0)} ms against decrypting, merging and projecting alone: ` +
      `${againstFloors(pull, before, after)}; ` +
      `${(commands.total() / entries.length).toFixed(3)} host commands per entry ` +
      `(${commandMix(commands.byName)}); ${loadAndServer()}`,
  );
}

it(
  "B's first pull of 10^4 notes against decrypting, merging and projecting them alone",
  { timeout: 900_000 },
  async () => {
    const a = await openUser();
    users.push(a);
    await newNotes(
      a.device,
      Array.from({ length: NOTES }, (_, i) => `note ${i} of the pull bench`),
    );
    await a.sync.pushLocalChanges(a.ctx);
    // The pull's first run in the process compiles its code as it runs, while the floor beside it
    // has warmed up in its own first timing: a second new device pulls again, warm.
    for (const run of ["first run", "warm"]) {
      const b = await openUser({ account: a.device.account });
      users.push(b);
      await measure(`pull of personal notes, ${run}`, a, b, () => a.dataKey);
    }
  },
);

it(
  "B's first pull of 10^4 notes of five projects, each with its own key set",
  { timeout: 900_000 },
  async () => {
    const a = await openUser();
    users.push(a);
    const projects: Awaited<ReturnType<typeof createProject>>[] = [];
    for (let i = 0; i < PROJECTS; i++) projects.push(await createProject(a));
    // The projects are stored on B below: its pull starts after what made them.
    const made = (await a.device.api.pull({ since: 0 })).server_clock;
    // Interleaved: consecutive entries belong to different projects.
    await a.device.db.transaction(async (tx) => {
      const notes = a.device.deps.notesRepo.withTx(tx);
      for (let i = 0; i < NOTES; i++) {
        const now = Date.now();
        await notes.saveContent(
          {
            id: randomUUID(),
            owner_user_id: a.userId,
            project_id: projects[i % PROJECTS]!.projectId,
            created_at: now,
            updated_at: now,
            crdt_doc: noteDoc({ text: `note ${i} of a project`, meta: { timestamp: now } }),
          },
          { markDirty: true, stamp: false },
        );
      }
    });
    await a.sync.pushLocalChanges(a.ctx);
    const b = await openUser({ account: a.device.account });
    users.push(b);
    const keyOf = new Map(projects.map((p) => [p.projectId, p.keySet]));
    for (const { projectId, keySet } of projects) await storeProject(b, projectId, keySet);
    await b.device.deps.accountRepo.updateSyncClock(made);
    await measure("pull of notes of five projects", a, b, (e) => keyOf.get(e.project_id!)!);
  },
);
