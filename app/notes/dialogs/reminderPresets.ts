// The reminder dialog's presets at a moment and the text of its date-time field.
import {
  formatReminderTime,
  isReminderPresetAvailable,
  reminderPresetTime,
  type ReminderPreset,
} from "../../stores/reminders/reminderTime";

const presetOrder: readonly ReminderPreset[] = [
  "in1Hour",
  "thisEvening",
  "morning",
  "tomorrowMorning",
  "tomorrowEvening",
];

export interface ReminderPresetOption {
  key: ReminderPreset;
  /** The preset's text and its time in parentheses. */
  label: string;
  /** The preset's time, computed from the moment of the call. */
  resolve: () => number;
}

type Translate = (key: `reminder.presets.${ReminderPreset}`) => string;

/** The presets offered at `now`, earliest first. */
export function reminderPresetOptions(t: Translate, locale: string, now: number): ReminderPresetOption[] {
  return presetOrder
    .filter((preset) => isReminderPresetAvailable(preset, now))
    .map((preset) => ({ preset, at: reminderPresetTime(preset, now) }))
    .sort((a, b) => a.at - b.at)
    .map(({ preset, at }) => ({
      key: preset,
      label: `${t(`reminder.presets.${preset}`)} (${formatReminderTime(at, locale)})`,
      resolve: () => reminderPresetTime(preset, Date.now()),
    }));
}

// The field's text: the date and the time as the presets write it, in the app's language. The
// engine's own date field follows the system's locale instead, whatever the app's language is.
const fieldFormat = (locale: string) =>
  new Intl.DateTimeFormat(locale, {
    year: "numeric",
    month: "numeric",
    day: "numeric",
    hour: "numeric",
    minute: "2-digit",
  });

type FieldPart = "year" | "month" | "day" | "hour" | "minute";
const fieldParts: readonly string[] = ["year", "month", "day", "hour", "minute"];

/** The date and time as the reminder dialog's field shows them in `locale` ("16.12.2026 klo 15.00"). */
export function formatReminderField(time: number, locale: string): string {
  return fieldFormat(locale).format(time);
}

/** The word of the morning or of the evening in `locale`'s 12-hour clock ("AM", "PM"). */
function dayPeriod(locale: string, hour: number): string {
  const parts = fieldFormat(locale).formatToParts(new Date(2000, 0, 1, hour));
  return parts.find((p) => p.type === "dayPeriod")?.value.toLowerCase() ?? "";
}

/**
 * The local time a field text stands for: its five numbers in `locale`'s order, and on a 12-hour
 * clock its morning or evening word; NaN when it is not a date and time.
 */
export function parseReminderField(text: string, locale: string): number {
  const format = fieldFormat(locale);
  const parts = format.formatToParts(new Date(2000, 0, 1));
  const order = parts.map((p) => p.type).filter((type) => fieldParts.includes(type)) as FieldPart[];
  const numbers = text.match(/\d+/g) ?? [];
  if (numbers.length !== order.length) return Number.NaN;
  const v = Object.fromEntries(order.map((part, i) => [part, Number(numbers[i])])) as Record<
    FieldPart,
    number
  >;
  let hour = v.hour;
  if (parts.some((p) => p.type === "dayPeriod")) {
    const lower = text.toLowerCase();
    const evening = lower.includes(dayPeriod(locale, 21));
    if (!evening && !lower.includes(dayPeriod(locale, 9))) return Number.NaN;
    if (hour < 1 || hour > 12) return Number.NaN;
    hour = (hour % 12) + (evening ? 12 : 0);
  }
  const made = new Date(v.year, v.month - 1, v.day, hour, v.minute);
  const exact =
    v.year >= 1000 &&
    made.getFullYear() === v.year &&
    made.getMonth() === v.month - 1 &&
    made.getDate() === v.day &&
    made.getHours() === hour &&
    made.getMinutes() === v.minute;
  return exact ? made.getTime() : Number.NaN;
}
