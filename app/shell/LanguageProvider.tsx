// Applies the language preference to the whole page: the texts, the date labels and the document's
// language (which the engine's hyphenation, date fields and screen readers follow) switch at once
// when it changes.
import { type ReactNode, useEffect } from "react";
import { useStoreValue } from "../state/corvel-react";
import { setDateLocale } from "../stores/page/dateLabel";
import { resolveLanguage } from "../stores/page/language";
import { setUpI18n } from "../ui";
import { useShellStores } from "./shellStores";

export function LanguageProvider({ children }: { children?: ReactNode }) {
  const { settings } = useShellStores();
  const preference = useStoreValue(settings(), "state", (s) => s.langPref);
  const language = resolveLanguage(preference, navigator.language);
  useEffect(() => {
    setDateLocale(language);
    document.documentElement.lang = language;
    void setUpI18n(language);
  }, [language]);
  return children;
}
