// The fake server as a process of its own, for the sync benchmarks (see `offThreadServer.ts`):
// started by a fork with an IPC channel, it says "ready" (or why it could not start) and closes
// when told to or when its parent goes away.
import { startFakeServer, type FakeServer } from "../tests/fake-server/server";

const send = (message: unknown) => process.send?.(message);

let server: FakeServer | undefined;
async function stop(): Promise<void> {
  await server?.close();
  process.exit(0);
}

process.on("message", (message) => {
  if (message === "close") void stop();
});
process.on("disconnect", () => void stop());

startFakeServer().then(
  (started) => {
    server = started;
    send("ready");
  },
  (err: unknown) => {
    send({ failed: err instanceof Error ? err.message : String(err) });
    process.exit(1);
  },
);
