// The date headers of the notes list: one label per day in the current locale.
import { BoundedMap } from "../../db";

const labelOptions: Intl.DateTimeFormatOptions = { year: "numeric", month: "2-digit", day: "2-digit" };

let formatter = new Intl.DateTimeFormat(undefined, labelOptions);
// Many notes share a creation time only rarely, but a list redraws its headers often.
const labels = new BoundedMap<number, string>();

/** The note's `created_at` as the locale writes a date. */
export function dateLabel(note: { created_at: number }): string {
  const cached = labels.get(note.created_at);
  if (cached !== undefined) return cached;
  const label = formatter.format(new Date(note.created_at));
  labels.set(note.created_at, label);
  return label;
}

/** Formats the labels for `locale` from now on. */
export function setDateLocale(locale: string): void {
  formatter = new Intl.DateTimeFormat(locale, labelOptions);
  labels.clear();
}

/** Whether the note at `index` needs a date header above it. */
export function startsNewDate(notes: readonly { created_at: number }[], index: number): boolean {
  if (index === 0) return true;
  const note = notes[index];
  const before = notes[index - 1];
  if (note === undefined || before === undefined) return false;
  return dateLabel(note) !== dateLabel(before);
}
