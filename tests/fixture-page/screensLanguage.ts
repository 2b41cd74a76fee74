// The language the screenshot scripts picture the screens in: English, or Finnish when
// PEMRA_SCREENS_LANG=fi (scripts/screens.sh), whose pictures then go to build/screens/fi/. The
// scripts find what they press and wait for by its English text (or its key in the tables, where
// the English is only part of the text or the same English has two Finnish texts); `shown` gives
// it in the language pictured.
import path from "node:path";

import { enTranslations } from "../../app/ui/enTranslations";
import { fiTranslations } from "../../app/ui/fiTranslations";

export const screensLanguage: "en" | "fi" = process.env.PEMRA_SCREENS_LANG === "fi" ? "fi" : "en";

/** The folder under `outDir` the pictures of the language pictured go to. */
export function screensFolder(outDir: string): string {
  return screensLanguage === "en" ? outDir : path.join(outDir, screensLanguage);
}

type Table = { readonly [key: string]: string | Table };

function leaves(table: Table, prefix = ""): Map<string, string> {
  const found = new Map<string, string>();
  for (const [key, value] of Object.entries(table)) {
    if (typeof value === "string") found.set(prefix + key, value);
    else for (const [k, v] of leaves(value, `${prefix}${key}.`)) found.set(k, v);
  }
  return found;
}

const english = leaves(enTranslations);
const finnish = leaves(fiTranslations as Table);

/**
 * `text` (an English text of the tables, or a key of them) in the language pictured, with its
 * `{{placeholders}}` filled from `values`; a text the tables do not have (a note's own) as it is.
 */
export function shown(text: string, values: Record<string, string | number> = {}): string {
  const key = english.has(text) ? text : [...english].find(([, value]) => value === text)?.[0];
  const template =
    key === undefined ? text : ((screensLanguage === "fi" ? finnish : english).get(key) ?? text);
  return template.replace(/\{\{(\w+)\}\}/g, (whole, name: string) => String(values[name] ?? whole));
}
