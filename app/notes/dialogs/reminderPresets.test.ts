// The reminder dialog's presets and field values in a fixed time zone.
import { afterAll, describe, expect, it } from "vitest";
import { enTranslations } from "../../ui/enTranslations";
import { formatReminderField, parseReminderField, reminderPresetOptions } from "./reminderPresets";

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

describe("the date-time field's text", () => {
  it.each([
    ["en", new Date(2026, 2, 5, 9, 7).getTime(), "3/5/2026, 9:07 AM"],
    ["en", new Date(2026, 11, 31, 23, 59).getTime(), "12/31/2026, 11:59 PM"],
    ["en", new Date(2026, 11, 31, 0, 5).getTime(), "12/31/2026, 12:05 AM"],
    ["fi", new Date(2026, 2, 5, 9, 7).getTime(), "5.3.2026 klo 9.07"],
    ["fi", new Date(2026, 11, 31, 23, 59).getTime(), "31.12.2026 klo 23.59"],
  ])("in %s, %d reads as %j and back", (language, time, text) => {
    // The engines put a narrow no-break space before AM and PM.
    expect(formatReminderField(time, language).replace(/\s/g, " ")).toBe(text);
    expect(parseReminderField(formatReminderField(time, language), language)).toBe(time);
    expect(parseReminderField(text, language)).toBe(time);
  });

  it.each([
    ["en", "12/31/2026, 11:59 pm", new Date(2026, 11, 31, 23, 59).getTime()],
    ["fi", " 5.3.2026  9:07 ", new Date(2026, 2, 5, 9, 7).getTime()],
  ])("in %s, %j as typed", (language, text, time) => {
    expect(parseReminderField(text, language)).toBe(time);
  });

  it.each([
    ["en", ""],
    ["en", "tomorrow"],
    ["en", "12/31/2026, 11:59"],
    ["en", "12/31/2026, 13:00 PM"],
    ["en", "2/30/2026, 9:00 AM"],
    ["fi", "31.12.2026"],
    ["fi", "31.12.2026 klo 24.00"],
    ["fi", "31.12.26 klo 9.00"],
  ])("in %s, %j is no time", (language, text) => {
    expect(parseReminderField(text, language)).toBeNaN();
  });
});
