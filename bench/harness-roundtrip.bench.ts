// Round trips through the headless host: 2,000 small commands one after another, 2,000 in flight
// at once, and a 5 MiB raw body.
import { performance } from "node:perf_hooks";
import { test } from "vitest";

import { startHarness } from "../tests/harness";

test("harness round trips", async () => {
  const host = await startHarness();
  try {
    for (let i = 0; i < 200; i++) await host.invoke("plugin:app|version");
    const n = 2000;
    let t0 = performance.now();
    for (let i = 0; i < n; i++) await host.invoke("plugin:echo|echo", { i });
    const serial = performance.now() - t0;
    t0 = performance.now();
    await Promise.all(Array.from({ length: n }, (_, i) => host.invoke("plugin:echo|echo", { i })));
    const parallel = performance.now() - t0;
    const body = new Uint8Array(5 * 1024 * 1024).map((_, i) => i & 0xff);
    t0 = performance.now();
    await host.invoke("plugin:echo|echo_request", body);
    const upload = performance.now() - t0;
    const us = ((serial / n) * 1000).toFixed(0);
    console.log(`harness: ${n} small commands in sequence: ${serial.toFixed(1)} ms (${us} us each)`);
    console.log(`harness: ${n} small commands in flight at once: ${parallel.toFixed(1)} ms`);
    console.log(
      `harness: 5 MiB raw body to the host: ${upload.toFixed(1)} ms (${(5000 / upload).toFixed(0)} MiB/s)`,
    );
  } finally {
    await host.close();
  }
});
