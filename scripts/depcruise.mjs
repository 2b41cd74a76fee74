// Checks the page's module graph against .dependency-cruiser.cjs (the folder order and no
// circles). dependency-cruiser's own command refuses to start on Node 20 because of its engines
// field, while its code runs on it: this calls the same command-line entry without that check.
// Once the project is on Node 22, `npx depcruise app -c .dependency-cruiser.cjs` does the same.
import { fileURLToPath } from "node:url";
import { dirname, join } from "node:path";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
process.chdir(root);
const cli = join(root, "node_modules/dependency-cruiser/src/cli/index.mjs");
const { default: executeCli } = await import(cli);
process.exitCode = await executeCli(["app"], {
  config: ".dependency-cruiser.cjs",
  outputType: "err",
});
