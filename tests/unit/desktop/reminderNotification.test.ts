// A due reminder through the real host to a notification service on the session bus (a small
// stand-in that owns the freedesktop name and prints every Notify it gets).
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { closeDatabase } from "../../../app/db";
import { seedNotes } from "../../../app/db/notesTestSupport";
import { dbHostForFile } from "../../../app/db/testHost";
import { invoke } from "../../../app/host/invoke";
import { createHostNotification, installHostNotification } from "../../../app/host/notification";
import { storeFixture } from "../../../app/stores/notes/notesStoreTestSupport";
import { raiseReminderNotifications } from "../../../app/stores/reminders/reminderNotifications";
import { createReminderScheduler } from "../../../app/stores/reminders/reminderScheduler";
import { createReminderTimers } from "../../../app/stores/reminders/reminderTimers";
import { hasFakeNotifications, startFakeNotifications, type FakeNotifications } from "./fake-notifications";
import { hasSessionBus } from "./session-bus";

describe.skipIf(!hasSessionBus || !hasFakeNotifications)("reminder notifications on the session bus", () => {
  const host = dbHostForFile();
  let server: FakeNotifications;

  beforeAll(async () => {
    server = await startFakeNotifications();
  });
  afterEach(() => closeDatabase());
  afterAll(() => {
    server?.stop();
  });

  it("arms the timers while the page's object still reads undecided, once the host says yes", async () => {
    const Notification = createHostNotification(invoke);
    expect(Notification.permission).toBe("default");
    const fired: number[] = [];
    const timers = createReminderTimers({
      onFire: () => void fired.push(1),
      notification: () => Notification,
    });
    await timers.sync([{ noteId: "a", fireAt: Date.now() + 50, title: "a" }]);
    await vi.waitFor(() => expect(fired).toEqual([1]), { timeout: 5000 });
    expect(host.sentNames()).toContain("plugin:notification|is_permission_granted");
  });

  it("raises one Notify per due reminder: the title, the note's first line and the sound", async () => {
    const f = await storeFixture(host);
    await seedNotes(f.store.repositories.notes, [
      { id: "due", created_at: 1, text: "\nBuy milk\nand bread", meta: { reminder_at: Date.now() - 1000 } },
      { id: "later", created_at: 2, text: "later", meta: { reminder_at: Date.now() + 3_600_000 } },
    ]);
    const Notification = await installHostNotification({}, invoke);
    const scheduler = createReminderScheduler({
      notesRepo: f.store.repositories.notes,
      adapter: createReminderTimers({
        onFire: () => void scheduler.reconcile(),
        notification: () => Notification,
      }),
      fireDueReminders: () => f.store.operations.fireDueReminders(),
      onFired: (list) => raiseReminderNotifications(list, { Notification, platform: "linux" }),
      debounceMs: 0,
    });
    await scheduler.reconcile();
    await vi.waitFor(() => expect(server.seen).toHaveLength(1), { timeout: 10_000 });
    expect(server.seen[0]).toEqual({
      app: "Pemra",
      summary: "Reminder",
      body: "Buy milk",
      sound: "message-new-instant",
    });
    expect((await f.store.repositories.notes.getByIdIncludingDeleted("due"))?.reminder_at).toBeNull();
    await scheduler.dispose();
  });
});
