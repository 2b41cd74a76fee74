// Starts one fake server for the whole test run, on its fixed ports (the host's HTTP scope admits
// 127.0.0.1:3000 and port 9000). A server that this run did not start is never used: whoever holds
// a port may end at any moment or answer with another run's state. When a port is taken, the
// tests that need the server fail with the reason (see ownFakeServer) and every other test runs.
import type { TestProject } from "vitest/node";
import { startFakeServer, type FakeServer } from "./server";

declare module "vitest" {
  export interface ProvidedContext {
    fakeServerProblem: string;
  }
}

export default async function setup(project: TestProject): Promise<() => Promise<void>> {
  let server: FakeServer | undefined;
  let problem = "";
  try {
    server = await startFakeServer();
  } catch (err) {
    problem = err instanceof Error ? err.message : String(err);
    console.error(`${problem}: the tests that need the fake server fail`);
  }
  project.provide("fakeServerProblem", problem);
  return async () => {
    await server?.close();
  };
}
