// Reminders that reach a device by sync: two devices of one account run the whole application
// layer against the fake server, and the second one's notifications go through its own host to
// a notification service on the session bus. The first device's reminders are not armed (its
// scheduler is stopped), so every notification comes from the second.
import { randomUUID } from "node:crypto";
import { afterAll, describe, expect, it, vi } from "vitest";
import { noteDoc } from "../../../app/db/notesTestSupport";
import { createHostNotification } from "../../../app/host/notification";
import { ownFakeServer } from "../../fake-server/own";
import {
  hasFakeNotifications,
  startFakeNotifications,
  type FakeNotifications,
} from "../desktop/fake-notifications";
import { hasSecretService, hasSessionBus } from "../desktop/session-bus";
import { logInOn, openAppDevice, registerOn, syncDevices, type AppDevice } from "./appDevice";

ownFakeServer();

const opened: AppDevice[] = [];
let service: FakeNotifications | undefined;
afterAll(async () => {
  for (const d of opened) await d.close();
  service?.stop();
  vi.unstubAllGlobals();
});

const reminderOf = async (d: AppDevice, id: string) =>
  (await d.session.getNotesRepo().getByIdIncludingDeleted(id))?.reminder_at;

describe.skipIf(!hasSecretService() || !hasSessionBus || !hasFakeNotifications)(
  "reminders from the account's other device",
  () => {
    it(
      "ring on this device: one already due at once, one moved to a near time when it comes",
      { timeout: 60_000 },
      async () => {
        service = await startFakeNotifications();
        const email = `reminders-${randomUUID()}@test.pemra`;
        const a = await openAppDevice("A");
        opened.push(a);
        await registerOn(a, email, "pw-reminders");
        await a.session.getReminderScheduler()?.dispose();
        const b = await openAppDevice("B");
        opened.push(b);
        // The page's notification object, speaking to B's host.
        vi.stubGlobal(
          "Notification",
          createHostNotification((cmd, args) => b.host.invoke(cmd, args)),
        );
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
        await vi.waitFor(() => expect(service!.seen.map((n) => n.body)).toEqual(["Call the plumber"]));

        await notes.setReminder({ id: moved, reminderAt: Date.now() + 1500 }).promise;
        await syncDevices(a);
        await vi.waitFor(() =>
          expect(service!.seen.map((n) => n.body)).toEqual(["Call the plumber", "Water the plants"]),
        );
        // Raised once each, and cleared on both devices.
        await syncDevices(b, a);
        for (const d of [a, b]) for (const id of [due, moved]) expect(await reminderOf(d, id)).toBeNull();
        expect(service.seen).toHaveLength(2);
      },
    );
  },
);
