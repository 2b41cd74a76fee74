// Two devices of one account edit the same notes and rename one project in a seeded random order
// (some while offline), with passes and nudged pulls in between; once both are quiet they hold the
// same live notes, with equal text, flags and reminders, and the same project name, and no edit
// made on either side is lost.
import { randomUUID } from "node:crypto";
import { afterEach, describe, expect, it } from "vitest";
import { createProjectMeta, patchProjectMeta, readProjectMeta } from "../../../app/docs/projectMeta";
import { withLoadedDoc } from "../../../app/docs/ydoc";
import { softDeleteNote } from "../../../app/db/softDeleteNote";
import type { Device } from "./device";
import { appendText, changeNote, flipTask, liveNotes, newNote, setReminder } from "./pullSupport";
import { openUser, type User } from "./projectMembers";
import { seededRandom } from "../../support/seededRandom";

const opened: User[] = [];
afterEach(async () => {
  for (const user of opened.splice(0)) await user.close();
});

interface Expected {
  /** Every text appended to a note, on whichever device. */
  texts: Map<string, string[]>;
  deleted: Set<string>;
  /** Every reminder time a note was given (null: cleared), on whichever device. */
  reminders: Map<string, Set<number | null>>;
  projectId: string;
  /** Every name the project was given. */
  projectNames: Set<string>;
}

/** A new project with its metadata note, as the projects feature writes one; answers its id. */
async function newProject(u: User, name: string): Promise<string> {
  const id = randomUUID();
  const metaNoteId = randomUUID();
  const now = Date.now();
  const { db, projectsRepo, notesRepo } = u.device.deps;
  await db.transaction(async (tx) => {
    await projectsRepo.withTx(tx).insert({
      id,
      name,
      color: "#336699",
      sort_order: 0,
      encryption_key: u.crypto.randomKey(),
      meta_note_id: metaNoteId,
      created_at: now,
      updated_at: now,
    });
    await notesRepo.withTx(tx).saveContent(
      {
        id: metaNoteId,
        owner_user_id: "",
        project_id: id,
        type: "project_meta",
        created_at: now,
        updated_at: now,
        crdt_doc: createProjectMeta(name, "#336699"),
      },
      { markDirty: true },
    );
  });
  return id;
}

/** Renames the project in its row and its metadata note, as the feature does; false when absent. */
async function renameProject(d: Device, id: string, name: string): Promise<boolean> {
  const { db, projectsRepo, notesRepo } = d.deps;
  return db.transaction(async (tx) => {
    const projects = projectsRepo.withTx(tx);
    const metaNoteId = (await projects.getById(id))?.meta_note_id;
    const notes = notesRepo.withTx(tx);
    const meta = metaNoteId ? await notes.getByIdIncludingDeleted(metaNoteId) : undefined;
    if (!meta) return false;
    await notes.saveContent(
      { ...meta, updated_at: Date.now(), crdt_doc: patchProjectMeta(meta.crdt_doc, { name }) },
      { markDirty: true },
    );
    await projects.updateMeta(id, { name });
    return true;
  });
}

/** The project's name and colour as its row and its metadata note hold them. */
async function projectOn(d: Device, id: string) {
  d.deps.projectsRepo.invalidate();
  const row = await d.deps.projectsRepo.getById(id);
  const meta = row?.meta_note_id
    ? await d.deps.notesRepo.getByIdIncludingDeleted(row.meta_note_id)
    : undefined;
  return {
    name: row?.name,
    color: row?.color,
    metaName: meta ? withLoadedDoc(meta.crdt_doc, readProjectMeta).name : undefined,
  };
}

async function deleteLocally(d: Device, id: string): Promise<void> {
  await d.db.transaction(async (tx) => {
    const notesRepo = d.deps.notesRepo.withTx(tx);
    await softDeleteNote(id, { notesRepo, attachmentsRepo: d.deps.attachmentsRepo.withTx(tx) });
    await notesRepo.markDirty(id);
  });
}

const pass = (u: User) => u.sync.runSync(u.ctx, u.sync.syncSteps);
const nudge = (u: User) => u.sync.runNudgePull(u.ctx, u.sync.syncSteps, undefined);

/**
 * Both devices equal, every live note holding every text appended to it and one of the reminder
 * times it was given, no deleted note live; the project named alike on both, with one of its
 * names, in its row as in its metadata note.
 */
async function checkConverged(a: User, b: User, expected: Expected): Promise<void> {
  const [onA, onB] = [await liveNotes(a.device), await liveNotes(b.device)];
  expect(onB).toEqual(onA);
  for (const id of expected.deleted) expect(onA.has(id)).toBe(false);
  for (const [id, texts] of expected.texts) {
    if (expected.deleted.has(id)) continue;
    const note = onA.get(id);
    expect(note, `note ${id}`).toBeDefined();
    for (const text of texts) expect(note!.text).toContain(text);
  }
  for (const [id, times] of expected.reminders) {
    if (!expected.deleted.has(id)) expect(times, `reminder of ${id}`).toContain(onA.get(id)!.reminder);
  }
  const [projectA, projectB] = [
    await projectOn(a.device, expected.projectId),
    await projectOn(b.device, expected.projectId),
  ];
  expect(projectB).toEqual(projectA);
  expect(projectA.metaName).toBe(projectA.name);
  expect(expected.projectNames).toContain(projectA.name);
}

async function quiet(devices: User[]): Promise<void> {
  for (let round = 0; round < 8; round++) {
    for (const u of devices) await pass(u);
    const dirty = await Promise.all(devices.map((u) => u.device.deps.notesRepo.getDirty()));
    if (dirty.every((rows) => rows.length === 0)) break;
  }
  // One more pull each, so both have seen the last pushes.
  for (const u of devices) await pass(u);
}

describe("two devices converge", () => {
  it.each([11, 23, 37])("seed %i", { timeout: 60_000 }, async (seed) => {
    const a = await openUser();
    opened.push(a);
    const b = await openUser({ account: a.device.account });
    opened.push(b);
    const next = seededRandom(seed);
    const pick = <T>(list: readonly T[]): T | undefined => list[Math.floor(next() * list.length)];
    const projectId = await newProject(a, "Project 0");
    const expected: Expected = {
      texts: new Map(),
      deleted: new Set(),
      reminders: new Map(),
      projectId,
      projectNames: new Set(["Project 0"]),
    };
    await pass(a);
    await pass(b);
    const offline = new Set<User>();
    let counter = 0;
    const text = () => `[s${seed}e${++counter}]`;

    for (let step = 0; step < 48; step++) {
      const u = next() < 0.5 ? a : b;
      const known = [...(await liveNotes(u.device)).keys()];
      const roll = next();
      const id = pick(known);
      if (roll < 0.18 || id === undefined) {
        const t = text();
        expected.texts.set(await newNote(u.device, t), [t]);
      } else if (roll < 0.42) {
        const t = text();
        if (await changeNote(u.device, id, appendText(t))) expected.texts.get(id)!.push(t);
      } else if (roll < 0.5) {
        await changeNote(u.device, id, flipTask);
      } else if (roll < 0.57) {
        // A time of its own for every change, or now and then a cleared reminder.
        const time = next() < 0.25 ? null : 4_000_000_000_000 + ++counter;
        if (await changeNote(u.device, id, setReminder(time))) {
          const times = expected.reminders.get(id) ?? new Set([null]);
          expected.reminders.set(id, times.add(time));
        }
      } else if (roll < 0.63) {
        const name = `Project ${++counter}`;
        if (await renameProject(u.device, projectId, name)) expected.projectNames.add(name);
      } else if (roll < 0.67) {
        await deleteLocally(u.device, id);
        expected.deleted.add(id);
      } else if (roll < 0.74) {
        if (offline.has(u)) offline.delete(u);
        else offline.add(u);
      } else if (!offline.has(u)) {
        await (roll < 0.88 ? pass(u) : nudge(u));
      }
    }
    await quiet([a, b]);
    await checkConverged(a, b, expected);
    expect(expected.texts.size).toBeGreaterThan(3);
    expect(expected.reminders.size).toBeGreaterThan(0);
    expect(expected.projectNames.size).toBeGreaterThan(1);
  });
});
