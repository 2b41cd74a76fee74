// @vitest-environment happy-dom
// The reminder dialog over a stand-in notes store and scheduler, on a fake clock.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { setUpI18n } from "../../ui/i18n";
import { click, type } from "../../ui/uiTestSupport";
import { NoteServicesContext, sessionNoteServices, type NoteServices } from "../noteServices";
import { ReminderDialog } from "./ReminderDialog";

const zone = process.env.TZ;
process.env.TZ = "Europe/Helsinki";
afterAll(() => {
  process.env.TZ = zone;
});
beforeAll(() => setUpI18n("en"));

let root: Root | undefined;
afterEach(async () => {
  await act(async () => root?.unmount());
  document.body.innerHTML = "";
  vi.useRealTimers();
});

const at = (hour: number, minute = 0) => new Date(2026, 5, 10, hour, minute).getTime();

async function show() {
  const calls: string[] = [];
  const setReminder = vi.fn(({ reminderAt }: { id: string; reminderAt: number }) => {
    calls.push(`setReminder ${reminderAt}`);
    return { promise: Promise.resolve() };
  });
  const requestPermission = vi.fn(async () => {
    calls.push("requestPermission");
    return true;
  });
  const onClose = vi.fn(() => void calls.push("close"));
  const services = {
    ...sessionNoteServices,
    notes: () => ({ operations: { setReminder } }),
    reminderScheduler: () => ({ requestPermission }),
  } as unknown as NoteServices;
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () =>
    root!.render(
      <NoteServicesContext value={services}>
        <ReminderDialog noteId="n1" onClose={onClose} />
      </NoteServicesContext>,
    ),
  );
  const buttons = () => [...document.querySelectorAll<HTMLButtonElement>("[role=dialog] button")];
  const save = () => buttons().find((b) => b.textContent === "Save")!;
  const field = document.querySelector<HTMLInputElement>("[role=dialog] input")!;
  return { calls, setReminder, onClose, buttons, save, field };
}

describe("ReminderDialog", () => {
  it("starts at the next full hour and, left open past it, disables Save with the warning within a minute", async () => {
    vi.useFakeTimers({ now: at(10, 30) });
    const { save, field } = await show();
    expect(field.value.replace(/\s/g, " ")).toBe("6/10/2026, 11:00 AM");
    expect(save().disabled).toBe(false);
    expect(document.body.textContent).not.toContain("Pick a time in the future");
    await act(async () => vi.advanceTimersByTime(30 * 60_000 - 1));
    expect(save().disabled).toBe(false);
    await act(async () => vi.advanceTimersByTime(60_000));
    expect(save().disabled).toBe(true);
    expect(document.body.textContent).toContain("Pick a time in the future");
  });

  it("sets a preset's time, asks for the permission, then closes", async () => {
    vi.useFakeTimers({ now: at(8, 30) });
    const { buttons, calls } = await show();
    expect(buttons().map((b) => b.textContent)).toEqual([
      "This morning (9:00 AM)",
      "In 1 hour (9:30 AM)",
      "This evening (6:00 PM)",
      "Save",
    ]);
    await click(buttons()[2]!);
    await act(async () => undefined);
    expect(calls).toEqual([`setReminder ${at(18)}`, "requestPermission", "close"]);
  });

  it("saves the typed time while it lies ahead, and nothing for a past one", async () => {
    vi.useFakeTimers({ now: at(10, 30) });
    const { save, field, calls } = await show();
    await type(field, "6/10/2026, 10:00 AM");
    expect(save().disabled).toBe(true);
    await click(save());
    expect(calls).toEqual([]);
    await type(field, "6/11/2026, 7:");
    expect(save().disabled).toBe(true);
    await type(field, "6/11/2026, 7:15 AM");
    await click(save());
    await act(async () => undefined);
    expect(calls).toEqual([
      `setReminder ${new Date(2026, 5, 11, 7, 15).getTime()}`,
      "requestPermission",
      "close",
    ]);
  });

  it("writes the field's date and time as the presets write their times, in the app's language", async () => {
    vi.useFakeTimers({ now: at(10, 30) });
    await setUpI18n("fi");
    try {
      const { buttons, field } = await show();
      expect(buttons().map((b) => b.textContent)).toEqual([
        "Tunnin kuluttua (11.30)",
        "Tänä iltana (18.00)",
        "Huomenna aamulla (9.00)",
        "Tallenna",
      ]);
      expect(field.value).toBe("10.6.2026 klo 11.00");
    } finally {
      await setUpI18n("en");
    }
  });
});
