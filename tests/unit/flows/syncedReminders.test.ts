// Reminders that reach a device by sync: two devices of one account run the whole application
// layer against the fake server. The second one's notifications go through the page's own
// notification object, whose host command is recorded here (the road from the host to the
// desktop's notification service is tests/unit/desktop/reminderNotification.test.ts; one service
// owns the session bus's name at a time). The first device's reminders are not armed (its
// scheduler is stopped), so every notification comes from the second.
import { randomUUID } from "node:crypto";
import { afterAll, describe, expect, it, vi } from "vitest";
import { noteDoc } from "../../../app/db/notesTestSupport";
import { createHostNotification } from "../../../app/host/notification";
import { ownFakeServer } from "../../fake-server/own";
import { hasSecretService } from "../desktop/session-bus";
import { logInOn, openAppDevice, registerOn, syncDevices, type AppDevice } from "./appDevice";

ownFakeServer();

const opened: AppDevice[] = [];
afterAll(async () => {
  for (const d of opened) await d.close();
  vi.unstubAllGlobals();
});

/** The bodies of the notifications raised, in order. */
const raised: string[] = [];
const recordNotify = async (cmd: string, args?: unknown) => {
  if (cmd === "plugin:notification|notify") raised.push((args as { options: { body: string } }).options.body);
  return null;
};

const reminderOf = async (d: AppDevice, id: string) =>
  (await d.session.getNotesRepo().getByIdIncludingDeleted(id))?.reminder_at;

describe.skipIf(!hasSecretService())("reminders from the account's other device", () => {
  it(
    "ring on this device: one already due at once, one moved to a near time when it comes",
    { timeout: 60_000 },
    async () => {
      const email = `reminders-${randomUUID()}@test.pemra`;
      const a = await openAppDevice("A");
      opened.push(a);
      await registerOn(a, email, "pw-reminders");
      await a.session.getReminderScheduler()?.dispose();
      const b = await openAppDevice("B");
      opened.push(b);
      vi.stubGlobal("Notification", createHostNotification(recordNotify, "granted"));
      await logInOn(b, email, "pw-reminders");
      // B's own pass at the start of its session is over: what follows comes from the pulls.
      await vi.waitFor(() => expect(b.session.getReminderScheduler()).not.toBeNull());
      await b.session.getReminderScheduler()!.reconcile();

      const notes = a.session.getNotesStore().operations;
      const due = await notes.createNote({ crdt_doc: noteDoc({ text: "Call the plumber" }) });
      const moved = await notes.createNote({ crdt_doc: noteDoc({ text: "Water the plants" }) });
      await notes.setReminder({ id: due, reminderAt: Date.now() - 60_000 }).promise;
      await notes.setReminder({ id: moved, reminderAt: Date.now() + 3_600_000 }).promise;
      await syncDevices(a);
      await vi.waitFor(async () => expect(await reminderOf(b, moved)).not.toBeNull());
      await vi.waitFor(() => expect(raised).toEqual(["Call the plumber"]));

      await notes.setReminder({ id: moved, reminderAt: Date.now() + 1500 }).promise;
      await syncDevices(a);
      await vi.waitFor(() => expect(raised).toEqual(["Call the plumber", "Water the plants"]));
      // Raised once each, and cleared on both devices.
      await syncDevices(b, a);
      for (const d of [a, b]) for (const id of [due, moved]) expect(await reminderOf(d, id)).toBeNull();
      expect(raised).toHaveLength(2);
    },
  );
});
