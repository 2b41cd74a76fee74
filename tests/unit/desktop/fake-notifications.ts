// The stand-in notification service of the build: it owns the freedesktop name on the session bus
// and prints every Notify it gets as one JSON line.
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import path from "node:path";
import { createInterface } from "node:readline";
import { harnessPath } from "../../harness";

export const fakeNotificationsPath = path.join(path.dirname(harnessPath()), "pemra-fake-notifications");
export const hasFakeNotifications = existsSync(fakeNotificationsPath);

export interface FakeNotifications {
  /** Every Notify so far, in order. */
  seen: Record<string, unknown>[];
  stop(): void;
}

/** Starts the service; resolves once it owns the name. */
export async function startFakeNotifications(): Promise<FakeNotifications> {
  const server = spawn(fakeNotificationsPath, [], { stdio: ["pipe", "pipe", "inherit"] });
  const seen: Record<string, unknown>[] = [];
  const lines = createInterface({ input: server.stdout });
  await new Promise<void>((resolve) =>
    lines.on("line", (line) => {
      const value = JSON.parse(line) as Record<string, unknown>;
      if (value.ready) resolve();
      else seen.push(value);
    }),
  );
  return { seen, stop: () => server.stdin.end() };
}
