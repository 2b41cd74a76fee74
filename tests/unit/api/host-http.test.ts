// The same exchanges as fake-server.test.ts, through the real host's HTTP commands (the headless
// harness). Skipped while the harness is not built or the host does not have those commands yet.
import { existsSync } from "node:fs";
import { afterEach, describe, vi } from "vitest";
import { harnessForFile, harnessPath, startHarness } from "../../harness";
import { defineServerSuite } from "./server-suite";

async function detectHostHttp(): Promise<boolean> {
  if (!existsSync(harnessPath())) return false;
  const probe = await startHarness();
  try {
    await probe.invoke("plugin:http|fetch_cancel", { rid: 0 });
    return true;
  } catch (err) {
    // Any refusal but an unknown command means the command exists (an unknown rid, for one).
    return !String((err as Error).message).startsWith("unknown command");
  } finally {
    await probe.close();
  }
}

const hostHasHttp = await detectHostHttp();

describe.skipIf(!hostHasHttp)("through the real host", () => {
  const harness = harnessForFile();
  afterEach(() => {
    vi.restoreAllMocks();
  });
  defineServerSuite("real host", () => (cmd, args) => harness.current.invoke(cmd, args));
});
