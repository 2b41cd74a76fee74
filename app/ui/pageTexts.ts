// The text tables as the stores take them: started in a language, looked up through the shared
// instance, and the guide notes' texts in the active language.
import type { GuideTexts, PageTexts } from "../stores/page/pageTexts";
import { enTranslations } from "./enTranslations";
import { setUpI18n } from "./i18n";
import { tableTranslator } from "./tableTranslator";

type GuideTableKey = keyof typeof enTranslations.guide;

function guideTexts(): GuideTexts {
  const keys = Object.keys(enTranslations.guide) as GuideTableKey[];
  const texts = {} as Record<GuideTableKey, string>;
  for (const key of keys) texts[key] = tableTranslator(`guide.${key}`, enTranslations.guide[key]);
  return texts;
}

export const uiPageTexts: PageTexts = { start: setUpI18n, translate: tableTranslator, guide: guideTexts };
