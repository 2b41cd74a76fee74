// Loads the TypeScript modules that shoot the real host's screens (sign-in, notes, settings) and
// runs them (under a display, a bus and a network of its own: see scripts/screens.sh).
import path from "node:path";
import { runnerImport } from "vite";

const root = path.resolve(import.meta.dirname, "..");
const { module: language } = await runnerImport(path.join(root, "tests/fixture-page/screensLanguage.ts"));
const outDir = language.screensFolder(path.join(root, "build/screens"));
const { module } = await runnerImport(path.join(root, "tests/e2e/hostScreens.ts"));
const written = await module.takeHostScreens(outDir);
const notes = await runnerImport(path.join(root, "tests/e2e/notesScreens.ts"));
written.push(...(await notes.module.takeNotesScreens(outDir)));
const settings = await runnerImport(path.join(root, "tests/e2e/settingsScreens.ts"));
written.push(...(await settings.module.takeSettingsScreens(outDir)));
for (const file of written) console.log(path.relative(root, file));
process.exit(0);
