// Random changes routed to several feeds; after every step each window must be an exact slice of
// what a fresh query of the database gives for its filter.
import { noteProjector } from "../../docs";
import { afterAll, expect, it } from "vitest";

import { closeDatabase, NotesRepository, openDatabase, type NoteFilter } from "../../db";
import { seedNotes, type NoteSpec } from "../../db/notesTestSupport";
import { dbHostForFile } from "../../db/testHost";
import type { NotesChange } from "../../sync/appEvents";
import { mergeNotesChanges } from "../../sync/changeTracker";
import { feedPageSize, feedWindowLimit } from "./feedConstants";
import { flattenPages } from "./feedPages";
import type { FeedStore } from "./feedStore";
import { noteId, routedFeeds } from "./feedTestSupport";
import { seededRandom } from "../../../tests/support/seededRandom";

const { freshFile } = dbHostForFile();
afterAll(() => closeDatabase());

const filters: Record<string, NoteFilter | undefined> = {
  all: undefined,
  project: { projectId: "p1" },
  done: { isTask: true, isDone: true },
  tag: { tags: ["work"] },
  reminders: { hasReminder: true },
};

const minute = 60_000;

async function check(
  repo: NotesRepository,
  name: string,
  feed: FeedStore,
  filter: NoteFilter | undefined,
  step: string,
) {
  const label = `${name} after ${step}`;
  const fresh = await repo.listPage(null, "newer", 1_000_000, filter);
  const all = fresh.map((r) => r.id);
  const s = feed.get("state");
  const notes = flattenPages(s.pages);
  const window = notes.map((n) => n.id);
  expect(s.totalCount, label).toBe(all.length);
  const start = window.length > 0 ? all.indexOf(window[0]!) : s.startIndex;
  expect(window, label).toEqual(all.slice(start, start + window.length));
  expect(s.startIndex, label).toBe(start);
  // The flags may promise more than there is (a full page came back), never less.
  if (start > 0) expect(s.hasOlder, `${label}: hasOlder`).toBe(true);
  if (start + window.length < all.length) expect(s.hasNewer, `${label}: hasNewer`).toBe(true);
  // Rows carry their content as it is now.
  const byId = new Map(fresh.map((r) => [r.id, r]));
  expect(
    notes.map((n) => [n.plaintext, n.is_done, n.reminder_at]),
    label,
  ).toEqual(
    notes.map((n) => [byId.get(n.id)!.plaintext, byId.get(n.id)!.is_done, byId.get(n.id)!.reminder_at]),
  );
  expect(window.length, label).toBeLessThanOrEqual(feedWindowLimit);
  for (const page of s.pages) expect(page.notes.length, label).toBeGreaterThan(0);
  for (const page of s.pages) expect(page.notes.length, label).toBeLessThanOrEqual(feedPageSize);
}

it(
  "keeps every window an exact slice of its filter through random changes",
  { timeout: 120_000 },
  async () => {
    const rnd = seededRandom(20_261_216);
    const pick = <T>(xs: readonly T[]): T => xs[Math.floor(rnd() * xs.length)]!;
    let clock = 0;
    let next = 0;
    const randomSpec = (id: string, created_at: number): NoteSpec => {
      const isTask = rnd() < 0.5;
      return {
        id,
        created_at,
        project_id: pick([null, null, "p1", "p2"]),
        text: `note ${id} ${Math.floor(rnd() * 1000)}`,
        tags: rnd() < 0.5 ? ["work"] : [],
        meta: {
          is_task: isTask,
          is_done: isTask && rnd() < 0.5,
          ...(rnd() < 0.3 ? { reminder_at: 1000 } : {}),
        },
      };
    };
    const live = new Map<string, NoteSpec>();
    const deleted: string[] = [];
    const initial: NoteSpec[] = [];
    for (let i = 0; i < 130; i++) {
      clock += minute;
      const spec = randomSpec(noteId(next++), clock);
      initial.push(spec);
      live.set(spec.id, spec);
    }
    const profiles = ["prof-1", "prof-2", "prof-3"];
    initial.push(
      ...profiles.map((id, i) => ({ id, created_at: (i + 1) * minute, type: "user_profile" as const })),
      { id: "meta-p1", created_at: 5 * minute, type: "project_meta", project_id: "p1" },
    );
    const repo = new NotesRepository(await openDatabase(freshFile()), noteProjector);
    await seedNotes(repo, initial);

    const feeds = routedFeeds(() => repo);
    const loaded: [string, FeedStore, NoteFilter | undefined][] = [];
    for (const [name, filter] of Object.entries(filters))
      loaded.push([name, await feeds.add(name, filter), filter]);
    // Windows away from the newest end: the middle of everything, and the older part of the tag feed.
    const middle = await feeds.add("middle", undefined, false);
    await middle.operations.jumpTo({ noteId: noteId(60), filter: null });
    loaded.push(["middle", middle, undefined]);
    const scrolled = await feeds.add("scrolled", filters.tag);
    await scrolled.operations.loadOlder();
    loaded.push(["scrolled", scrolled, filters.tag]);
    for (const [name, feed, filter] of loaded) await check(repo, name, feed, filter, "loading");

    const save = async (spec: NoteSpec) => {
      live.set(spec.id, spec);
      await seedNotes(repo, [spec]);
    };
    const liveIds = () => [...live.keys()];
    type Action = () => Promise<[string, NotesChange]>;
    const actions: Action[] = [
      async () => {
        // new notes: mostly the newest, some pulled in with an older time
        const id = noteId(next++);
        clock += minute;
        await save(randomSpec(id, rnd() < 0.7 ? clock : Math.floor(rnd() * clock)));
        return [`create ${id}`, { added: [id] }];
      },
      async () => {
        const old = live.get(pick(liveIds()))!;
        await save({ ...randomSpec(old.id, old.created_at), project_id: old.project_id });
        return [`edit ${old.id}`, { updated: [old.id] }];
      },
      async () => {
        const old = live.get(pick(liveIds()))!;
        await save({ ...old, tags: old.tags?.length ? [] : ["work"] });
        return [`tag change ${old.id}`, { updated: [old.id] }];
      },
      async () => {
        // Every filter column kept, as the pull reports it; the tags may change all the same.
        const old = live.get(pick(liveIds()))!;
        const tags = rnd() < 0.5 ? old.tags : old.tags?.length ? [] : ["work"];
        await save({ ...old, text: `note ${old.id} edited ${Math.floor(rnd() * 1000)}`, tags });
        return [`edit in place ${old.id}`, { updated: [old.id], edited: [old.id] }];
      },
      async () => {
        const old = live.get(pick(liveIds()))!;
        const meta = old.meta as { is_task: boolean; is_done: boolean };
        await save({ ...old, meta: { ...old.meta, is_task: true, is_done: !meta.is_done } });
        return [`task flag ${old.id}`, { updated: [old.id] }];
      },
      async () => {
        const old = live.get(pick(liveIds()))!;
        clock += minute;
        await save({ ...old, created_at: clock });
        return [`bump ${old.id}`, { added: [old.id], deleted: [old.id] }];
      },
      async () => {
        const id = pick(liveIds());
        live.delete(id);
        deleted.push(id);
        await repo.softDelete(id);
        return [`delete ${id}`, { deleted: [id] }];
      },
      async () => {
        const id = pick(profiles);
        await repo.softDelete(id);
        return [`delete profile ${id}`, { deleted: [id] }];
      },
      async () => {
        const id = deleted.length > 0 ? pick(deleted) : "never-was";
        return [`delete again ${id}`, { deleted: [id] }];
      },
    ];

    for (let step = 0; step < 60; step++) {
      // Most changes carry one edit; some carry several, as a sync pass does.
      const parts = rnd() < 0.75 ? 1 : 2 + Math.floor(rnd() * 3);
      const names: string[] = [];
      const changes: NotesChange[] = [];
      for (let i = 0; i < parts; i++) {
        const [name, part] = await pick(actions)();
        names.push(name);
        changes.push(part);
      }
      await feeds.route(mergeNotesChanges(changes));
      const label = `step ${step} (${names.join(", ")})`;
      for (const [name, feed, filter] of loaded) await check(repo, name, feed, filter, label);
    }
  },
);
