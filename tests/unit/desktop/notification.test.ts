// The page's notification object through the real host to a notification service on the session
// bus (a small stand-in that owns the freedesktop name and prints every Notify it gets).
import { spawn, type ChildProcessByStdio } from "node:child_process";
import { existsSync } from "node:fs";
import path from "node:path";
import { createInterface } from "node:readline";
import type { Readable, Writable } from "node:stream";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { installHostNotification } from "../../../app/host/notification";
import { harnessPath, startHarness, type Harness } from "../../harness";
import { hasSessionBus } from "./session-bus";

const fakeServer = path.join(path.dirname(harnessPath()), "pemra-fake-notifications");

describe.skipIf(!hasSessionBus || !existsSync(fakeServer))("notifications on the session bus", () => {
  let server: ChildProcessByStdio<Writable, Readable, null>;
  let host: Harness;
  const seen: Record<string, unknown>[] = [];

  beforeAll(async () => {
    server = spawn(fakeServer, [], { stdio: ["pipe", "pipe", "inherit"] });
    const lines = createInterface({ input: server.stdout });
    await new Promise<void>((resolve) =>
      lines.on("line", (line) => {
        const value = JSON.parse(line) as Record<string, unknown>;
        if (value.ready) resolve();
        else seen.push(value);
      }),
    );
    host = await startHarness();
  });
  afterAll(async () => {
    await host?.close();
    server?.stdin.end();
  });

  it("starts granted and raises one Notify with the title, body and sound hint", async () => {
    const target: { Notification?: unknown } = {};
    const Notification = await installHostNotification(target, (cmd, args) => host.invoke(cmd, args));
    expect(target.Notification).toBe(Notification);
    expect(Notification.permission).toBe("granted");
    new Notification("Reminder", { body: "Buy milk", sound: "message-new-instant" });
    await vi.waitFor(() => expect(seen).toHaveLength(1), { timeout: 10_000 });
    expect(seen[0]).toEqual({
      app: "Pemra",
      summary: "Reminder",
      body: "Buy milk",
      sound: "message-new-instant",
    });
  });
});
