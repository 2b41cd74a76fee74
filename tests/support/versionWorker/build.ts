// Builds the worker that opens pulled notes once for the whole run, as one plain script Node's
// worker threads can start (they cannot start the TypeScript module itself).
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { build } from "vite";
import type { TestProject } from "vitest/node";

declare module "vitest" {
  export interface ProvidedContext {
    versionWorkerScript: string;
  }
}

export default async function setup(project: TestProject): Promise<() => void> {
  const dir = mkdtempSync(join(tmpdir(), "pemra-version-worker-"));
  await build({
    configFile: false,
    logLevel: "warn",
    build: {
      ssr: join(import.meta.dirname, "entry.ts"),
      outDir: dir,
      emptyOutDir: false,
      minify: false,
      target: "node20",
      rolldownOptions: {
        output: { codeSplitting: false, format: "es", entryFileNames: "version-worker.mjs" },
      },
    },
    ssr: { noExternal: true, target: "node" },
  });
  project.provide("versionWorkerScript", join(dir, "version-worker.mjs"));
  return () => rmSync(dir, { recursive: true, force: true });
}
