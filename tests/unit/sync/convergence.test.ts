// Two devices of one account edit the same notes in a seeded random order (some while offline),
// with passes and nudged pulls in between; once both are quiet they hold the same live notes,
// with equal text and flags, and no edit made on either side is lost.
import { afterEach, describe, expect, it } from "vitest";
import { softDeleteNote } from "../../../app/stores/softDeleteNote";
import type { Device } from "./device";
import { appendText, changeNote, flipTask, liveNotes, newNote } from "./pullSupport";
import { openUser, type User } from "./projectMembers";

const opened: User[] = [];
afterEach(async () => {
  for (const user of opened.splice(0)) await user.close();
});

/** A small seeded generator (mulberry32), so a failing order can be run again. */
function random(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

interface Expected {
  /** Every text appended to a note, on whichever device. */
  texts: Map<string, string[]>;
  deleted: Set<string>;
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

/** Both devices equal, every live note holding every text appended to it, no deleted note live. */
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
  it.each([11, 23, 37])("seed %i", async (seed) => {
    const a = await openUser();
    opened.push(a);
    const b = await openUser({ account: a.device.account });
    opened.push(b);
    const next = random(seed);
    const pick = <T>(list: readonly T[]): T | undefined => list[Math.floor(next() * list.length)];
    const expected: Expected = { texts: new Map(), deleted: new Set() };
    const offline = new Set<User>();
    let counter = 0;
    const text = () => `[s${seed}e${++counter}]`;

    for (let step = 0; step < 40; step++) {
      const u = next() < 0.5 ? a : b;
      const known = [...(await liveNotes(u.device)).keys()];
      const roll = next();
      const id = pick(known);
      if (roll < 0.2 || id === undefined) {
        const t = text();
        expected.texts.set(await newNote(u.device, t), [t]);
      } else if (roll < 0.5) {
        const t = text();
        if (await changeNote(u.device, id, appendText(t))) expected.texts.get(id)!.push(t);
      } else if (roll < 0.6) {
        await changeNote(u.device, id, flipTask);
      } else if (roll < 0.65) {
        await deleteLocally(u.device, id);
        expected.deleted.add(id);
      } else if (roll < 0.72) {
        if (offline.has(u)) offline.delete(u);
        else offline.add(u);
      } else if (!offline.has(u)) {
        await (roll < 0.88 ? pass(u) : nudge(u));
      }
    }
    await quiet([a, b]);
    await checkConverged(a, b, expected);
    expect(expected.texts.size).toBeGreaterThan(3);
  });
});
