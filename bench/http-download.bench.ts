// Download throughput of a 50 MB body from a local server: through the host's HTTP commands (the
// page's fetch wrapper over the headless host) against the curl command line, as a ratio from one
// run. The server listens on 127.0.0.77:9000: any host on port 9000 is in the HTTP scope, and this
// address stays clear of the fake server on 127.0.0.1.
//   npx vitest run --config bench/vitest.config.ts bench/http-download.bench.ts
import { execFile } from "node:child_process";
import { createServer } from "node:http";
import { performance } from "node:perf_hooks";
import { promisify } from "node:util";
import { test } from "vitest";

import { createHostFetch } from "../app/api/host-fetch";
import { startHarness } from "../tests/harness";

const size = 50_000_000;
const body = Buffer.alloc(size, 0x5a);

test("HTTP download through the host against curl", async () => {
  const server = createServer((_req, res) => {
    res.writeHead(200, { "Content-Type": "application/octet-stream", "Content-Length": size });
    res.end(body);
  });
  await new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(9000, "127.0.0.77", resolve);
  });
  const url = "http://127.0.0.77:9000/blob";
  const host = await startHarness();
  try {
    const hostFetch = createHostFetch((cmd, args, options) => host.invoke(cmd, args, options));
    await (await hostFetch(url)).bytes(); // warm-up
    let t0 = performance.now();
    const got = await (await hostFetch(url)).bytes();
    const throughHost = performance.now() - t0;
    if (got.length !== size) throw new Error(`got ${got.length} bytes`);

    t0 = performance.now();
    await promisify(execFile)("curl", ["-s", "-o", "/dev/null", url]);
    const curl = performance.now() - t0;
    const mbps = (ms: number) => (size / 1e6 / (ms / 1000)).toFixed(0);
    console.log(`http download 50 MB: host ${throughHost.toFixed(0)} ms (${mbps(throughHost)} MB/s)`);
    console.log(`http download 50 MB: curl ${curl.toFixed(0)} ms (${mbps(curl)} MB/s)`);
    console.log(`http download 50 MB: host / curl time ratio ${(throughHost / curl).toFixed(2)}x`);
  } finally {
    await host.close();
    server.close();
  }
});
