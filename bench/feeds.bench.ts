// Keeping four loaded feeds up to date at 10^5 notes: routing one change (an edited note and a
// new one) to them, against reloading the four windows, as a ratio from one run. Each figure is
// the median of its runs; the notes are generated with the sqlite3 CLI.
import { noteProjector } from "../app/docs";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { performance } from "node:perf_hooks";
import { test } from "vitest";

import { closeDatabase, NotesRepository, openDatabase, type NoteFilter } from "../app/db";
import { noteDoc, seedNotes } from "../app/db/notesTestSupport";
import { invoke, setTransport } from "../app/host/invoke";
import { createFeedRegistry } from "../app/stores/feeds/feedRegistry";
import { createFeedStore, type FeedStore } from "../app/stores/feeds/feedStore";
import { startHarness } from "../tests/harness";

const notes = 100_000;
const reps = 15;
const minute = 60_000;

const feedFilters: Record<string, NoteFilter> = {
  notes: { archived: false },
  todo: { isTask: true, isDone: false, archived: false },
  done: { isTask: true, isDone: true, archived: false },
  tag: { tags: ["work"], archived: false },
};

function fillSql(docHex: string): string {
  // Every fourth note a task (half of those done), every twentieth archived, every third tagged.
  return `PRAGMA foreign_keys = ON;
BEGIN;
WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < ${notes})
INSERT INTO notes (id, owner_user_id, project_id, created_at, updated_at, crdt_doc, plaintext, html,
  archived, is_task, is_done)
SELECT printf('n%07d', i), 'u1', NULL, i * ${minute}, i * ${minute}, X'${docHex}', 'Note ' || i,
  '<p>Note ' || i || '</p>', i % 20 = 0, i % 4 = 0, i % 8 = 0
FROM c;
INSERT INTO note_tags (note_id, tag) SELECT id, 'work' FROM notes WHERE rowid % 3 = 0;
COMMIT;
`;
}

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;

test("routing a change to four feeds against reloading them", async () => {
  const host = await startHarness();
  setTransport(host.transport);
  try {
    const file = "feeds.db";
    const db = await openDatabase(file);
    const configDir = await invoke<string>("plugin:path|resolve_directory", { directory: 13 });
    const docHex = Buffer.from(noteDoc({ text: "Note" })).toString("hex");
    execFileSync("sqlite3", [path.join(configDir, file)], { input: fillSql(docHex) });
    const repo = new NotesRepository(db, noteProjector);
    const registry = createFeedRegistry(() => repo);
    const feeds: FeedStore[] = [];
    const pending: Promise<unknown>[] = [];
    for (const [name, filter] of Object.entries(feedFilters)) {
      const feed = createFeedStore(repo);
      feed.onExecution("handleNotesChanged", (h) => void pending.push(h.promise));
      registry.register(name, feed);
      await feed.operations.load(filter);
      feeds.push(feed);
    }

    const routeTimes: number[] = [];
    const reloadTimes: number[] = [];
    for (let rep = 0; rep < reps; rep++) {
      // The edited note sits inside the windows; the new one is the newest.
      const edited = `n${String(notes - 8 * (rep + 1)).padStart(7, "0")}`;
      const created = `bench-${rep}`;
      await seedNotes(repo, [
        { id: edited, created_at: (notes - 8 * (rep + 1)) * minute, text: `edited ${rep}`, tags: ["work"] },
        { id: created, created_at: (notes + rep + 1) * minute, text: `new ${rep}`, meta: { is_task: true } },
      ]);
      let t0 = performance.now();
      await registry.routeNotesChange({ added: [created], updated: [edited] });
      await Promise.all(pending.splice(0));
      routeTimes.push(performance.now() - t0);
      t0 = performance.now();
      await Promise.all(feeds.map((f) => f.operations.resetToLatest().promise));
      reloadTimes.push(performance.now() - t0);
    }
    const route = median(routeTimes);
    const reload = median(reloadTimes);
    console.log(
      `feeds bench: ${notes} notes, four feeds: routing one change (one edited, one new note) ` +
        `${route.toFixed(2)} ms, reloading the four windows ${reload.toFixed(2)} ms, ` +
        `ratio ${(route / reload).toFixed(2)} (median of ${reps})`,
    );
  } finally {
    await closeDatabase();
    await host.close();
  }
});
