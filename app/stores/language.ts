// Which interface language to use, and the shared translation instance set to it.
import { i18n, setUpI18n, type Language } from "../ui";
import type { LangPref } from "./settingsStore";

/** The preference when it names a language; otherwise Finnish for a Finnish locale, else English. */
export function resolveLanguage(
  preference: LangPref | string | undefined,
  locale: string | undefined,
): Language {
  if (preference === "en" || preference === "fi") return preference;
  return (locale ?? "").toLowerCase().startsWith("fi") ? "fi" : "en";
}

/**
 * Starts the page's one translation instance in `language`; once started, a later call switches
 * only when the language differs from the active one.
 */
export async function initI18n(language: Language): Promise<void> {
  if (i18n.isInitialized && i18n.language === language) return;
  await setUpI18n(language);
}
