// Loads the TypeScript modules that shoot the real host's screens (sign-in, settings) and runs
// them (under a display, a bus and a network of its own: see scripts/screens.sh).
import path from "node:path";
import { runnerImport } from "vite";

const root = path.resolve(import.meta.dirname, "..");
const { module } = await runnerImport(path.join(root, "tests/e2e/hostScreens.ts"));
const written = await module.takeHostScreens(path.join(root, "build/screens"));
const settings = await runnerImport(path.join(root, "tests/e2e/settingsScreens.ts"));
written.push(...(await settings.module.takeSettingsScreens(path.join(root, "build/screens"))));
for (const file of written) console.log(path.relative(root, file));
process.exit(0);
