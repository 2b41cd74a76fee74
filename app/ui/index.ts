export { enTranslations, type EnglishTable } from "./enTranslations";
export { fiTranslations } from "./fiTranslations";
export { i18n, setUpI18n, translationOptions, translationTables, type TranslationTables } from "./i18n";
export { MarkupText, type MarkupKey, type MarkupTextProps } from "./MarkupText";
export { checkTableParity, flattenTable, pluralBases } from "./tableParity";
export { uiPageTexts } from "./pageTexts";
export { tableTranslator } from "./tableTranslator";
export type { Language, TableShape, TranslationTable } from "./translationTable";
// The screens' hook; it reads the shared instance once that is set up.
export { useTranslation } from "react-i18next";
