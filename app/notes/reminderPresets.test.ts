// The reminder dialog's presets and field values in a fixed time zone.
import { afterAll, describe, expect, it } from "vitest";
import { enTranslations } from "../ui/enTranslations";
import { fromDateTimeLocal, reminderPresetOptions, toDateTimeLocal } from "./reminderPresets";

// Set before the tables below are built, since they are built from local times.
const zone = process.env.TZ;
process.env.TZ = "Europe/Helsinki";
afterAll(() => {
  process.env.TZ = zone;
});

const at = (hour: number, minute = 0, day = 10) => new Date(2026, 5, day, hour, minute).getTime();
const t = (key: string) =>
  enTranslations.reminder.presets[key.split(".")[2] as keyof typeof enTranslations.reminder.presets];

describe("presets", () => {
  it.each([
    [at(8, 30), ["This morning (9:00)", "In 1 hour (9:30)", "This evening (18:00)"]],
    [at(19), ["In 1 hour (20:00)", "Tomorrow morning (9:00)", "Tomorrow evening (18:00)"]],
    [at(18), ["In 1 hour (19:00)", "Tomorrow morning (9:00)", "Tomorrow evening (18:00)"]],
  ])("at %d", (now, labels) => {
    expect(reminderPresetOptions(t, "en-GB", now).map((o) => o.label)).toEqual(labels);
  });

  it("labels the time in the language given and resolves from the moment of the call", () => {
    const [inAnHour] = reminderPresetOptions(t, "en-US", at(19));
    expect(inAnHour!.label).toBe("In 1 hour (8:00 PM)");
    const before = Date.now();
    expect(inAnHour!.resolve()).toBeGreaterThanOrEqual(before + 3_600_000);
  });
});

describe("date-time field values", () => {
  it.each([
    [new Date(2026, 2, 5, 9, 7).getTime(), "2026-03-05T09:07"],
    [new Date(2026, 11, 31, 23, 59).getTime(), "2026-12-31T23:59"],
  ])("%d is %s and back", (time, value) => {
    expect(toDateTimeLocal(time)).toBe(value);
    expect(fromDateTimeLocal(value)).toBe(time);
  });

  it.each(["", "2026-03-05", "tomorrow"])("%j is no time", (value) => {
    expect(fromDateTimeLocal(value)).toBeNaN();
  });
});
