// Starts one fake server for the whole test run, on its fixed ports (the host's HTTP scope admits
// 127.0.0.1:3000 and port 9000). When another run already serves them, that server is used; when
// something else holds the ports, the run goes on without it.
import { startFakeServer, type FakeServer } from "./server";

async function alreadyRunning(): Promise<boolean> {
  try {
    const res = await fetch("http://127.0.0.1:3000/__test/ping");
    return ((await res.json()) as { fake?: string }).fake === "pemra";
  } catch {
    return false;
  }
}

export default async function setup(): Promise<() => Promise<void>> {
  let server: FakeServer | undefined;
  try {
    server = await startFakeServer();
  } catch (err) {
    // Tests that need the server fail on their own; every other test still runs.
    if (!(await alreadyRunning()))
      console.warn(`fake server could not start on 127.0.0.1:3000/9000: ${String(err)}`);
  }
  return async () => {
    await server?.close();
  };
}
