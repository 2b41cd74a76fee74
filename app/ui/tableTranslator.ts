// The translator that the session start-up hands to the stores' `setTranslator`: a store names a
// key and its English default, and gets the active language's text, or the default (with the
// values filled in) for a key the tables do not have.
import type { TOptions } from "i18next";
import type { TranslationValues } from "../stores/page/translate";
import { i18n } from "./i18n";

// Stores pass keys as plain strings, which the typed lookup refuses; the default covers a key
// that is not in the tables.
type UntypedLookup = (key: string, options: TOptions) => string;

export function tableTranslator(key: string, defaultText: string, values?: TranslationValues): string {
  const lookup = i18n.t.bind(i18n) as unknown as UntypedLookup;
  return lookup(key, { ...values, defaultValue: defaultText });
}
