// Bundles a benchmark's page code (a file of bench/webkit) into one classic script, bench.js, in a
// temp folder.
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { bundlePage } from "../../tests/e2e/pageBundle";

const here = dirname(fileURLToPath(import.meta.url));

/** `alias`: modules to take from elsewhere (an older tree's, to measure old and new in one run). */
export const bundleBenchPage = (entry: string, alias: { find: RegExp; replacement: string }[] = []) =>
  bundlePage(join(here, entry), alias);
