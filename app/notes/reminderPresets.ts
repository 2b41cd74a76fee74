// The reminder dialog's presets at a moment and the value format of its date-time field.
import {
  formatReminderTime,
  isReminderPresetAvailable,
  reminderPresetTime,
  type ReminderPreset,
} from "../stores/reminderTime";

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

const two = (n: number) => String(n).padStart(2, "0");

/** The local date and time as a date-time field's value ("2026-03-05T09:07"). */
export function toDateTimeLocal(time: number): string {
  const d = new Date(time);
  const year = String(d.getFullYear()).padStart(4, "0");
  return `${year}-${two(d.getMonth() + 1)}-${two(d.getDate())}T${two(d.getHours())}:${two(d.getMinutes())}`;
}

/** The local time a date-time field's value stands for; NaN when it is not one. */
export function fromDateTimeLocal(value: string): number {
  const match = /^(\d{4,})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2}))?$/.exec(value);
  if (match === null) return Number.NaN;
  const [year, month, day, hour, minute, second] = match
    .slice(1)
    .map((part) => Number(part ?? 0)) as number[];
  return new Date(year!, month! - 1, day, hour, minute, second).getTime();
}
