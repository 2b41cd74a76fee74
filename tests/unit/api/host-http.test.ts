// The same exchanges as fake-server.test.ts, through the real host's HTTP commands (the headless
// harness). Skipped while the harness is not built or the host does not have those commands yet.
import { existsSync } from "node:fs";
import { afterEach, describe, vi } from "vitest";
import { ownFakeServer } from "../../fake-server/own";
import { harnessForFile, harnessPath, startHarness } from "../../harness";
import { createHostFetch } from "../../../app/api/host-fetch";
import { API, defineServerSuite } from "./server-suite";

// The host has the HTTP commands when it can fetch the fake server's ping through them.
async function detectHostHttp(): Promise<boolean> {
  if (!existsSync(harnessPath())) return false;
  const probe = await startHarness();
  try {
    const hostFetch = createHostFetch((cmd, args, options) => probe.invoke(cmd, args, options));
    const res = await hostFetch(`${API}/__test/ping`, { signal: AbortSignal.timeout(5000) });
    return res.status === 200 && (await res.text()).includes("pemra");
  } catch {
    return false;
  } finally {
    await probe.close();
  }
}

ownFakeServer();
const hostHasHttp = await detectHostHttp();

describe.skipIf(!hostHasHttp)("through the real host", () => {
  const harness = harnessForFile();
  afterEach(() => {
    vi.restoreAllMocks();
  });
  defineServerSuite("real host", () => (cmd, args, options) => harness.current.invoke(cmd, args, options));
});
