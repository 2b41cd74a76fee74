// stores/reminders/: reminders: their times, the timers that raise them and their notifications,
// and the upcoming list.

// Decides when to look for due reminders: a burst of requests folds into one debounced pass, and
// passes never overlap. A pass raises what is due (the notes store clears those reminders) and
// hands the reminders still to come to the timer adapter, which wakes the scheduler at their time.
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import type { NotesRepository } from "../../db";
import type { FiredReminder } from "../notes/notesStoreTypes";
import type { ReminderTimers } from "./reminderTimers";
import { listUpcomingReminders } from "./upcomingReminders";

export const reminderDebounceMs = 300;

export interface ReminderSchedulerOptions {
  notesRepo: Pick<NotesRepository, "listScheduledReminders">;
  adapter: ReminderTimers;
  fireDueReminders: () => PromiseLike<readonly FiredReminder[]>;
  onFired: (fired: readonly FiredReminder[]) => void;
  now?: () => number;
  debounceMs?: number;
}

export interface ReminderScheduler {
  /** Settles when the next pass has ended; at once when disposed. */
  reconcile(): Promise<void>;
  /** Whether notifications are permitted; when they are, a pass follows. */
  requestPermission(): Promise<boolean>;
  /** Stops the timers and further passes; resolves once a pass under way has ended. */
  dispose(): Promise<void>;
}

export function createReminderScheduler(options: ReminderSchedulerOptions): ReminderScheduler {
  const now = options.now ?? Date.now;
  const debounceMs = options.debounceMs ?? reminderDebounceMs;
  let disposed = false;
  let debounce: ReturnType<typeof setTimeout> | undefined;
  // The rounds in progress; a pass asked for meanwhile sets `rerun` and ends with them.
  let running: Promise<void> | undefined;
  let rerun = false;
  let waiting: (() => void)[] = [];

  async function rounds(): Promise<void> {
    try {
      do {
        rerun = false;
        const fired = await options.fireDueReminders();
        if (fired.length > 0) options.onFired(fired);
        await options.adapter.sync(await listUpcomingReminders(options.notesRepo, now()));
      } while (rerun && !disposed);
    } catch (error) {
      void logger.warn(`reminder pass failed: ${errorMessage(error)}`);
    } finally {
      running = undefined;
    }
  }

  function pass(): Promise<void> {
    if (disposed) return Promise.resolve();
    if (running) {
      rerun = true;
      return running;
    }
    running = rounds();
    return running;
  }

  function reconcile(): Promise<void> {
    if (disposed) return Promise.resolve();
    return new Promise((resolve) => {
      waiting.push(resolve);
      clearTimeout(debounce);
      debounce = setTimeout(() => {
        debounce = undefined;
        const taken = waiting;
        waiting = [];
        void pass().then(() => taken.forEach((r) => r()));
      }, debounceMs);
    });
  }

  return {
    reconcile,
    async requestPermission() {
      const permitted = await options.adapter.requestPermission();
      if (permitted) void reconcile();
      return permitted;
    },
    async dispose() {
      disposed = true;
      clearTimeout(debounce);
      debounce = undefined;
      const taken = waiting;
      waiting = [];
      taken.forEach((r) => r());
      await options.adapter.cancelAll();
      // A pass under way still reads and clears reminders: the account stays open until it ends.
      await running;
    },
  };
}
