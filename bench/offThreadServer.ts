// The sync benchmarks' fake server in a process of its own. A device never shares its page's thread
// with the server; in the benchmark's own process the server's handling of every pull page (its
// change-log walk, the page's encoding, its garbage) would be counted as the page's work. The
// server's code is TypeScript: it is bundled with Vite (as the app is) into build/ and forked.
import { fork, type ChildProcess } from "node:child_process";
import { mkdir, writeFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { build, type Rollup } from "vite";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const entry = path.join(root, "bench", "fakeServerProcess.ts");
// Inside the checkout, so that the bundle's packages (ws, cbor-x) resolve from its node_modules.
const bundled = path.join(root, "build", "bench-fake-server.mjs");

export interface ServerProcess {
  close(): Promise<void>;
}

async function bundle(): Promise<void> {
  const out = await build({
    configFile: false,
    logLevel: "warn",
    root,
    build: { ssr: entry, write: false, minify: false, rollupOptions: { output: { format: "es" } } },
  });
  const outputs = (Array.isArray(out) ? out : [out]) as Rollup.RollupOutput[];
  const chunks = outputs.flatMap((o) => o.output).filter((c) => c.type === "chunk");
  if (chunks.length !== 1) throw new Error(`fake server bundle: ${chunks.length} chunks, expected one`);
  await mkdir(path.dirname(bundled), { recursive: true });
  await writeFile(bundled, chunks[0]!.code);
}

/** Bundles and starts the fake server in a child process; resolves once it listens. */
export async function startServerProcess(): Promise<ServerProcess> {
  await bundle();
  const child: ChildProcess = fork(bundled, [], { stdio: ["ignore", "inherit", "inherit", "ipc"] });
  await new Promise<void>((resolve, reject) => {
    child.once("error", reject);
    child.once("exit", (code) => reject(new Error(`fake server process ended (${code}) before it listened`)));
    child.on("message", (message) => {
      if (message === "ready") resolve();
      else reject(new Error(`fake server process: ${(message as { failed?: string }).failed}`));
    });
  });
  child.removeAllListeners("exit");
  return {
    close: () =>
      new Promise<void>((resolve) => {
        if (child.exitCode !== null || child.signalCode !== null) return resolve();
        child.once("exit", () => resolve());
        child.send("close");
      }),
  };
}
