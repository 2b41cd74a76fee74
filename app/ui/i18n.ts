// The one translation instance of the page. Screens reach it through the `useTranslation` hook;
// code outside the screens (notification titles, the guide notes, the error fallback) imports it.
import { createInstance, type InitOptions, type i18n as I18n } from "i18next";
import { initReactI18next } from "react-i18next";
import { enTranslations } from "./enTranslations";
import { fiTranslations } from "./fiTranslations";
import type { Language, TranslationTable } from "./translationTable";

export type TranslationTables = Readonly<Record<Language, TranslationTable>>;

export const translationTables: TranslationTables = { en: enTranslations, fi: fiTranslations };

/**
 * The set-up of an instance: both tables, English as the fallback, values inserted as they are
 * (texts are rendered as text, never as HTML), and the tables' own texts only (never null).
 */
export function translationOptions(
  language: Language,
  tables: TranslationTables = translationTables,
): InitOptions {
  return {
    resources: { en: { translation: tables.en }, fi: { translation: tables.fi } },
    lng: language,
    fallbackLng: "en",
    interpolation: { escapeValue: false },
    returnNull: false,
    // The tables are in memory: lookups work as soon as `init` returns.
    initAsync: false,
  };
}

export const i18n: I18n = createInstance().use(initReactI18next);

/**
 * Starts the shared instance in `language`; once started, a later call only switches the
 * language. Resolves when the texts of `language` are active.
 */
export async function setUpI18n(language: Language): Promise<void> {
  if (i18n.isInitialized && i18n.language === language) return;
  if (i18n.isInitialized) {
    await i18n.changeLanguage(language);
    return;
  }
  await i18n.init(translationOptions(language));
}
