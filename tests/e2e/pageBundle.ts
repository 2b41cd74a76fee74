// Bundles page code (a file that puts its functions on `window`) into one classic script,
// bench.js, in a temp folder, with an index.html that loads it: for a browser to open, or for a
// test to inject into the application's own page.
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { build } from "vite";

/** `alias`: modules to take from elsewhere (an older tree's, to measure old and new in one run). */
export async function bundlePage(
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
        entry,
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
