// Bundles a benchmark's page code (a file of bench/webkit) into one classic script, bench.js, in a
// temp folder.
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";

const here = dirname(fileURLToPath(import.meta.url));

/** `alias`: modules to take from elsewhere (an older tree's, to measure old and new in one run). */
export async function bundleBenchPage(
  entry: string,
  alias: { find: RegExp; replacement: string }[] = [],
): Promise<string> {
  const dir = mkdtempSync(join(tmpdir(), "pemra-bench-page-"));
  await build({
    configFile: false,
    logLevel: "warn",
    resolve: { alias },
    build: {
      outDir: dir,
      lib: {
        entry: join(here, entry),
        formats: ["iife"],
        name: "bench",
        fileName: () => "bench.js",
      },
    },
  });
  writeFileSync(
    join(dir, "index.html"),
    '<!doctype html><meta charset="utf-8"><script src="bench.js"></script>',
  );
  return dir;
}
