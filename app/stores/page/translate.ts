// The store's user-visible texts go through one translator. Until the account's text tables are
// installed, a text is its default with its "{{name}}" placeholders filled in.
export type TranslationValues = Readonly<Record<string, string | number>>;
export type Translator = (key: string, defaultText: string, params?: TranslationValues) => string;

/** The default text with each "{{name}}" that has a parameter replaced; the others stay. */
export function fillPlaceholders(text: string, params?: TranslationValues): string {
  if (params === undefined) return text;
  return text.replace(/\{\{(\w+)\}\}/g, (whole, name: string) =>
    Object.hasOwn(params, name) ? String(params[name]) : whole,
  );
}

const untranslated: Translator = (_key, defaultText, params) => fillPlaceholders(defaultText, params);

let translator: Translator = untranslated;

/** The text of `key` through the installed translator. */
export function translate(key: string, defaultText: string, params?: TranslationValues): string {
  return translator(key, defaultText, params);
}

/** Installs the translator every later `translate` uses. */
export function setTranslator(next: Translator): void {
  translator = next;
}
