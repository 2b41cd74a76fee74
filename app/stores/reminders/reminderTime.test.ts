import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  formatReminderRelative,
  formatReminderTime,
  isReminderPresetAvailable,
  nextFullHour,
  reminderPresetTime,
  type ReminderPreset,
} from "./reminderTime";

const zone = process.env.TZ;
beforeAll(() => {
  process.env.TZ = "Europe/Helsinki";
});
afterAll(() => {
  process.env.TZ = zone;
});

/** 10 June 2026 (summer time) at the given local time. */
const at = (hour: number, minute = 0, day = 10) => new Date(2026, 5, day, hour, minute).getTime();

describe("reminder presets at 10:30", () => {
  const now = () => at(10, 30);
  it.each<[ReminderPreset, boolean, () => number]>([
    ["in1Hour", true, () => at(11, 30)],
    ["thisEvening", true, () => at(18)],
    ["morning", false, () => at(9)],
    ["tomorrowMorning", true, () => at(9, 0, 11)],
    ["tomorrowEvening", false, () => at(18, 0, 11)],
  ])("%s offered: %s", (preset, offered, time) => {
    expect(isReminderPresetAvailable(preset, now())).toBe(offered);
    expect(reminderPresetTime(preset, now())).toBe(time());
  });

  it("gives 11:00 as the next full hour and formats the time of day", () => {
    expect(nextFullHour(now())).toBe(at(11));
    expect(nextFullHour(at(23, 59))).toBe(at(0, 0, 11));
    expect(formatReminderTime(at(9, 5), "en-US")).toBe("9:05 AM");
    expect(formatReminderTime(at(9, 5), "fi")).toBe("9.05");
  });

  it("switches the preset offer at 09:00 and 18:00", () => {
    expect(isReminderPresetAvailable("morning", at(8, 59))).toBe(true);
    expect(isReminderPresetAvailable("tomorrowMorning", at(9))).toBe(true);
    expect(isReminderPresetAvailable("thisEvening", at(18))).toBe(false);
    expect(isReminderPresetAvailable("tomorrowEvening", at(18))).toBe(true);
  });
});

describe("formatReminderRelative", () => {
  const minute = 60_000;
  it.each([
    ["the same minute", at(10, 30), at(10, 30), "this minute"],
    ["20 minutes ahead", at(10, 50), at(10, 30), "in 20 minutes"],
    ["20 minutes ago", at(10, 10), at(10, 30), "20 minutes ago"],
    ["90 minutes ahead rounds to 2 hours", at(10, 30) + 90 * minute, at(10, 30), "in 2 hours"],
    ["30 hours ahead from the morning is tomorrow", at(14, 0, 11), at(8), "tomorrow"],
    ["30 hours ahead from the evening is in 2 days", at(2, 0, 12), at(20), "in 2 days"],
    ["3 days ago", at(12, 0, 7), at(10, 30), "3 days ago"],
  ])("%s", (_, time, now, text) => {
    expect(formatReminderRelative(time, now, "en")).toBe(text);
  });
});
