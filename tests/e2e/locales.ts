// Locales the tests run the host under, compiled into the build folder with glibc's localedef
// from Debian's locale sources: no system-wide locale generation, and so no root, is needed.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync } from "node:fs";
import path from "node:path";
import { repoRoot } from "./app";
import { screensLanguage } from "../fixture-page/screensLanguage";

const localeRoot = path.join(repoRoot, "build", "e2e-locales");

/**
 * The environment that runs a process under `name` (such as "fi_FI"), in UTF-8; or why it
 * cannot be made on this machine.
 */
export function localeEnv(name: string): { env: Record<string, string> } | { missing: string } {
  if (!existsSync(`/usr/share/i18n/locales/${name}`))
    return { missing: `the locale source of ${name} is not installed (Debian's locales package)` };
  const full = `${name}.UTF-8`;
  if (!existsSync(path.join(localeRoot, full, "LC_CTYPE"))) {
    mkdirSync(localeRoot, { recursive: true });
    try {
      execFileSync("localedef", ["-i", name, "-f", "UTF-8", path.join(localeRoot, full)], { stdio: "pipe" });
    } catch (error) {
      return { missing: `localedef could not compile ${full}: ${String(error)}` };
    }
  }
  return { env: { LOCPATH: localeRoot, LANG: full, LANGUAGE: "", LC_ALL: "", LC_MESSAGES: "" } };
}

/** The environment the screenshot scripts run the host under: the system language pictured. */
export function screensEnv(): Record<string, string> {
  if (screensLanguage === "en") return {};
  const made = localeEnv("fi_FI");
  if ("missing" in made) throw new Error(made.missing);
  return made.env;
}
