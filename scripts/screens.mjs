// Loads the TypeScript screenshot modules through Vite's module runner and runs them: the fixture
// page's pieces, then an empty profile's first screen in the real host and in chromium.
import path from "node:path";
import { runnerImport } from "vite";

const root = path.resolve(import.meta.dirname, "..");
const { module: language } = await runnerImport(path.join(root, "tests/fixture-page/screensLanguage.ts"));
const outDir = language.screensFolder(path.join(root, "build/screens"));
const fixtures = await runnerImport(path.join(root, "tests/fixture-page/screens.ts"));
const firstScreens = await runnerImport(path.join(root, "tests/e2e/firstScreens.ts"));
const written = [
  ...(await fixtures.module.takeScreens(outDir)),
  ...(await firstScreens.module.takeFirstScreens(outDir)),
];
for (const file of written) console.log(path.relative(root, file));
