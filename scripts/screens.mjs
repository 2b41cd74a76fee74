// Loads the TypeScript screenshot module through Vite's module runner and runs it.
import path from "node:path";
import { runnerImport } from "vite";

const root = path.resolve(import.meta.dirname, "..");
const { module } = await runnerImport(path.join(root, "tests/fixture-page/screens.ts"));
const written = await module.takeScreens(path.join(root, "build/screens"));
for (const file of written) console.log(path.relative(root, file));
