// The reminders still to come, as the timers arm them.
import type { NotesRepository } from "../../db";
import { reminderTitle } from "./reminderTitle";

export interface ScheduledReminder {
  noteId: string;
  /** Epoch ms. */
  fireAt: number;
  title: string;
}

/** Every live note's reminder later than `now`, earliest first. */
export async function listUpcomingReminders(
  notesRepo: Pick<NotesRepository, "listScheduledReminders">,
  now: number,
): Promise<ScheduledReminder[]> {
  const rows = await notesRepo.listScheduledReminders();
  return rows
    .filter((row) => row.reminder_at > now)
    .map((row) => ({ noteId: row.id, fireAt: row.reminder_at, title: reminderTitle(row.plaintext) }));
}
