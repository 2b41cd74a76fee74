// The page's notification object through the real host to a notification service on the session
// bus (a small stand-in that owns the freedesktop name and prints every Notify it gets).
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { installHostNotification } from "../../../app/host/notification";
import { startHarness, type Harness } from "../../harness";
import { hasFakeNotifications, startFakeNotifications, type FakeNotifications } from "./fake-notifications";
import { hasSessionBus } from "./session-bus";

describe.skipIf(!hasSessionBus || !hasFakeNotifications)("notifications on the session bus", () => {
  let server: FakeNotifications;
  let host: Harness;

  beforeAll(async () => {
    server = await startFakeNotifications();
    host = await startHarness();
  });
  afterAll(async () => {
    await host?.close();
    server?.stop();
  });

  it("starts granted and raises one Notify with the title, body and sound hint", async () => {
    const target: { Notification?: unknown } = {};
    const Notification = await installHostNotification(target, (cmd, args) => host.invoke(cmd, args));
    expect(target.Notification).toBe(Notification);
    expect(Notification.permission).toBe("granted");
    new Notification("Reminder", { body: "Buy milk", sound: "message-new-instant" });
    await vi.waitFor(() => expect(server.seen).toHaveLength(1), { timeout: 10_000 });
    expect(server.seen[0]).toEqual({
      app: "Pemra",
      summary: "Reminder",
      body: "Buy milk",
      sound: "message-new-instant",
    });
  });
});
