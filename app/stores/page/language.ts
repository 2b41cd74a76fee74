// Which interface language to use.
import type { Language } from "./pageTexts";
import type { LangPref } from "./settingsStore";

/** The preference when it names a language; otherwise Finnish for a Finnish locale, else English. */
export function resolveLanguage(
  preference: LangPref | string | undefined,
  locale: string | undefined,
): Language {
  if (preference === "en" || preference === "fi") return preference;
  return (locale ?? "").toLowerCase().startsWith("fi") ? "fi" : "en";
}
