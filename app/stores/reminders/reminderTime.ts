// The time helpers the reminder dialog, the reminders panel and the note card share. Everything is
// in the device's local time zone.
export const hourMs = 3_600_000;
export const dayMs = 24 * hourMs;
export const eveningHour = 18;
export const morningHour = 9;

export type ReminderPreset = "in1Hour" | "thisEvening" | "morning" | "tomorrowMorning" | "tomorrowEvening";

/** `now`'s local date `dayOffset` days on, at `hour`:00:00.000. */
function atHour(now: number, dayOffset: number, hour: number): number {
  const d = new Date(now);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() + dayOffset, hour).getTime();
}

function localMidnight(time: number): number {
  return atHour(time, 0, 0);
}

export function reminderPresetTime(preset: ReminderPreset, now: number): number {
  switch (preset) {
    case "in1Hour":
      return now + hourMs;
    case "thisEvening":
      return atHour(now, 0, eveningHour);
    case "morning":
      return atHour(now, 0, morningHour);
    case "tomorrowMorning":
      return atHour(now, 1, morningHour);
    case "tomorrowEvening":
      return atHour(now, 1, eveningHour);
  }
}

export function isReminderPresetAvailable(preset: ReminderPreset, now: number): boolean {
  const beforeEvening = now < atHour(now, 0, eveningHour);
  const beforeMorning = now < atHour(now, 0, morningHour);
  switch (preset) {
    case "in1Hour":
      return true;
    case "thisEvening":
      return beforeEvening;
    case "morning":
      return beforeMorning;
    case "tomorrowMorning":
      return !beforeMorning;
    case "tomorrowEvening":
      return !beforeEvening;
  }
}

/** The start of the current hour plus one hour. */
export function nextFullHour(now: number): number {
  const d = new Date(now);
  d.setMinutes(0, 0, 0);
  return d.getTime() + hourMs;
}

/** The time of day, the hour numeric and the minutes as two digits. */
export function formatReminderTime(time: number, locale: string): string {
  return new Intl.DateTimeFormat(locale, { hour: "numeric", minute: "2-digit" }).format(time);
}

/** Minutes under an hour, hours under a day, else calendar days ("tomorrow", "in 3 days"). */
export function formatReminderRelative(time: number, now: number, locale: string): string {
  const format = new Intl.RelativeTimeFormat(locale, { numeric: "auto" });
  const d = time - now;
  // `|| 0` keeps a past time that rounds to nothing from reading as "-0".
  const signed = (n: number): number => (d < 0 ? -n : n) || 0;
  const minutes = Math.round(Math.abs(d) / 60_000);
  if (minutes < 60) return format.format(signed(minutes), "minute");
  const hours = Math.round(Math.abs(d) / hourMs);
  if (hours < 24) return format.format(signed(hours), "hour");
  return format.format(Math.round((localMidnight(time) - localMidnight(now)) / dayMs) || 0, "day");
}
