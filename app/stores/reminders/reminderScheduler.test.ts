// The reminder scheduler over a notes store of the real host (real SQLite), with fake timers, and
// its timer adapter on its own.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { closeDatabase } from "../../db";
import { seedNotes, type NoteSpec } from "../../db/notesTestSupport";
import { dbHostForFile } from "../../db/testHost";
import { createHostNotification, type HostNotificationPermission } from "../../host/notification";
import { storeFixture } from "../notes/notesStoreTestSupport";
import type { FiredReminder } from "../notes/notesStoreTypes";
import { createReminderScheduler, type ReminderScheduler } from "./reminderScheduler";
import { createReminderTimers, maxTimerDelayMs } from "./reminderTimers";
import type { ScheduledReminder } from "./upcomingReminders";

const host = dbHostForFile();
const day = 24 * 3_600_000;
const t0 = 1_800_000_000_000;

const noHost = () => Promise.reject(new Error("the host was asked"));
const notification = (permission: HostNotificationPermission) => () =>
  createHostNotification(noHost, permission);

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
  vi.setSystemTime(t0);
});
afterEach(async () => {
  vi.restoreAllMocks();
  vi.useRealTimers();
  await closeDatabase();
});

/** The delays of the timers armed from now on that are longer than the debounce. */
function armedDelays(): () => number[] {
  const spy = vi.spyOn(globalThis, "setTimeout");
  return () => spy.mock.calls.map((c) => Number(c[1] ?? 0)).filter((d) => d > 300);
}

interface Rig {
  scheduler: ReminderScheduler;
  fired: FiredReminder[];
  /** The passes started by the timers. */
  wakes: Promise<void>[];
  passes: { count: number };
  reminderAt(id: string): Promise<number | null | undefined>;
}

async function rig(
  notes: NoteSpec[],
  fail?: () => boolean,
  permission: HostNotificationPermission = "granted",
): Promise<Rig> {
  const f = await storeFixture(host);
  await seedNotes(f.store.repositories.notes, notes);
  const fired: FiredReminder[] = [];
  const wakes: Promise<void>[] = [];
  const passes = { count: 0 };
  const adapter = createReminderTimers({
    onFire: () => void wakes.push(scheduler.reconcile()),
    notification: notification(permission),
  });
  const scheduler = createReminderScheduler({
    notesRepo: f.store.repositories.notes,
    adapter,
    fireDueReminders: async () => {
      passes.count++;
      if (fail?.()) throw new Error("database gone");
      return f.store.operations.fireDueReminders();
    },
    onFired: (list) => void fired.push(...list),
  });
  const reminderAt = async (id: string) =>
    (await f.store.repositories.notes.getByIdIncludingDeleted(id))?.reminder_at;
  return { scheduler, fired, wakes, passes, reminderAt };
}

/** Lets the debounce run out and waits for the pass it starts. */
async function settle(pending: Promise<void>): Promise<void> {
  await vi.advanceTimersByTimeAsync(300);
  await pending;
}

describe("reminder scheduler", () => {
  it("folds five changes within 300 ms into one pass that resolves every caller", async () => {
    const r = await rig([{ id: "a", created_at: 1, text: "a", meta: { reminder_at: t0 + 60_000 } }]);
    const callers: Promise<void>[] = [];
    for (let i = 0; i < 5; i++) {
      callers.push(r.scheduler.reconcile());
      await vi.advanceTimersByTimeAsync(50);
    }
    expect(r.passes.count).toBe(0);
    await settle(Promise.all(callers).then(() => undefined));
    expect(r.passes.count).toBe(1);
  });

  it("wakes early for a reminder 40 days ahead, finds nothing due, and arms the rest", async () => {
    const delays = armedDelays();
    const at = t0 + 40 * day;
    const r = await rig([{ id: "far", created_at: 1, text: "Renew passport", meta: { reminder_at: at } }]);
    await settle(r.scheduler.reconcile());
    expect(delays()).toEqual([maxTimerDelayMs]);

    await vi.advanceTimersByTimeAsync(maxTimerDelayMs);
    expect(r.wakes).toHaveLength(1);
    await settle(r.wakes[0]!);
    expect(r.fired).toEqual([]);
    expect(delays()).toEqual([maxTimerDelayMs, at - Date.now()]);

    await vi.advanceTimersByTimeAsync(at - Date.now());
    await settle(r.wakes[1]!);
    expect(r.fired).toEqual([{ id: "far", title: "Renew passport" }]);
    expect(await r.reminderAt("far")).toBeNull();
  });

  it("raises and clears a reminder already past in the pass itself, arming no timer for it", async () => {
    const delays = armedDelays();
    const r = await rig([
      { id: "past", created_at: 1, text: "\n  Call the bank  ", meta: { reminder_at: t0 - 5000 } },
      { id: "soon", created_at: 2, text: "later", meta: { reminder_at: t0 + 10_000 } },
    ]);
    await settle(r.scheduler.reconcile());
    expect(r.fired).toEqual([{ id: "past", title: "Call the bank" }]);
    expect(await r.reminderAt("past")).toBeNull();
    expect(delays()).toEqual([10_000 - 300]);
  });

  it("without permission arms no timer but still raises what is due", async () => {
    const delays = armedDelays();
    const r = await rig(
      [
        { id: "past", created_at: 1, text: "due", meta: { reminder_at: t0 - 1 } },
        { id: "soon", created_at: 2, text: "later", meta: { reminder_at: t0 + 10_000 } },
      ],
      undefined,
      "denied",
    );
    await settle(r.scheduler.reconcile());
    expect(r.fired.map((f) => f.id)).toEqual(["past"]);
    expect(delays()).toEqual([]);
  });

  /** A scheduler whose first round waits for `release`; `rounds` tells each round's start and end. */
  async function firstRoundHeld() {
    let release: (() => void) | undefined;
    const f = await storeFixture(host);
    const rounds: string[] = [];
    const scheduler = createReminderScheduler({
      notesRepo: f.store.repositories.notes,
      adapter: createReminderTimers({ onFire: () => undefined, notification: notification("granted") }),
      fireDueReminders: async () => {
        rounds.push("start");
        if (rounds.length === 1) await new Promise<void>((resolve) => (release = resolve));
        rounds.push("end");
        return [];
      },
      onFired: () => undefined,
    });
    return { scheduler, rounds, release: () => release!() };
  }

  it("runs one more round for a request made during a pass, and resolves its caller after it", async () => {
    const { scheduler, rounds, release } = await firstRoundHeld();
    const first = scheduler.reconcile();
    await vi.advanceTimersByTimeAsync(300);
    expect(rounds).toEqual(["start"]);
    let secondDone = false;
    const second = scheduler.reconcile().then(() => void (secondDone = true));
    const third = scheduler.reconcile();
    await vi.advanceTimersByTimeAsync(300);
    expect(secondDone).toBe(false);
    release();
    await Promise.all([first, second, third]);
    expect(rounds).toEqual(["start", "end", "start", "end"]);
  });

  it("dispose during a pass ends with that pass, and no further round starts", async () => {
    const { scheduler, rounds, release } = await firstRoundHeld();
    void scheduler.reconcile();
    await vi.advanceTimersByTimeAsync(300);
    void scheduler.reconcile();
    await vi.advanceTimersByTimeAsync(300);
    let disposed = false;
    const dispose = scheduler.dispose().then(() => void (disposed = true));
    await vi.advanceTimersByTimeAsync(0);
    expect([rounds, disposed]).toEqual([["start"], false]);
    release();
    await dispose;
    expect(rounds).toEqual(["start", "end"]);
  });

  it("resolves the callers of a failing pass, and the next request starts afresh", async () => {
    let failing = true;
    const r = await rig(
      [{ id: "past", created_at: 1, text: "due", meta: { reminder_at: t0 - 1 } }],
      () => failing,
    );
    await settle(r.scheduler.reconcile());
    expect(r.fired).toEqual([]);
    failing = false;
    await settle(r.scheduler.reconcile());
    expect(r.passes.count).toBe(2);
    expect(r.fired.map((f) => f.id)).toEqual(["past"]);
  });

  it("dispose resolves the waiting callers, cancels the timers and ignores later requests", async () => {
    const r = await rig([{ id: "soon", created_at: 1, text: "soon", meta: { reminder_at: t0 + 10_000 } }]);
    await settle(r.scheduler.reconcile());
    const waiting = r.scheduler.reconcile();
    await r.scheduler.dispose();
    await waiting;
    await r.scheduler.reconcile();
    await vi.advanceTimersByTimeAsync(20_000);
    expect(r.wakes).toEqual([]);
    expect(r.passes.count).toBe(1);
    expect(await r.reminderAt("soon")).toBe(t0 + 10_000);
  });
});

describe("reminder timers", () => {
  const reminder = (noteId: string, fireAt: number): ScheduledReminder => ({ noteId, fireAt, title: noteId });

  it("re-arms a moved reminder, keeps unchanged ones and drops those no longer listed", async () => {
    const set = vi.spyOn(globalThis, "setTimeout");
    const clear = vi.spyOn(globalThis, "clearTimeout");
    const fired: number[] = [];
    const timers = createReminderTimers({
      onFire: () => void fired.push(Date.now()),
      notification: notification("granted"),
    });
    await timers.sync([reminder("a", t0 + 1000), reminder("b", t0 + 2000), reminder("c", t0 + 3000)]);
    expect(set).toHaveBeenCalledTimes(3);
    await timers.sync([reminder("a", t0 + 1000), reminder("b", t0 + 2000), reminder("c", t0 + 3000)]);
    expect(set).toHaveBeenCalledTimes(3);
    expect(clear).not.toHaveBeenCalled();

    await timers.sync([reminder("a", t0 + 1000), reminder("b", t0 + 5000)]);
    expect(set).toHaveBeenCalledTimes(4);
    expect(clear).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(fired).toEqual([t0 + 1000, t0 + 5000]);
  });

  it("arms nothing while denied; granted, it arms without asking and cancelAll clears", async () => {
    const timers = createReminderTimers({ onFire: () => undefined, notification: notification("denied") });
    await timers.sync([reminder("a", t0 + 1000)]);
    expect(vi.getTimerCount()).toBe(0);

    const granted = createReminderTimers({ onFire: () => undefined, notification: notification("granted") });
    expect(await granted.requestPermission()).toBe(true);
    await granted.sync([reminder("a", t0 + 1000)]);
    expect(vi.getTimerCount()).toBe(1);
    await granted.cancelAll();
    expect(vi.getTimerCount()).toBe(0);
  });
});
