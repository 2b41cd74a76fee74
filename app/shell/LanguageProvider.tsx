// Applies the language preference to the whole page: the texts and the date labels switch at once
// when it changes.
import { type ReactNode, useEffect } from "react";
import { useStoreValue } from "../state/corvel-react";
import { setDateLocale } from "../stores/dateLabel";
import { initI18n, resolveLanguage } from "../stores/language";
import { useShellStores } from "./shellStores";

export function LanguageProvider({ children }: { children?: ReactNode }) {
  const { settings } = useShellStores();
  const preference = useStoreValue(settings(), "state", (s) => s.langPref);
  const language = resolveLanguage(preference, navigator.language);
  useEffect(() => {
    setDateLocale(language);
    void initI18n(language);
  }, [language]);
  return children;
}
