// Keys are checked against the English table: a key that is not in it fails type checking.
import "i18next";
import type { EnglishTable } from "./enTranslations";

declare module "i18next" {
  interface CustomTypeOptions {
    defaultNS: "translation";
    resources: { translation: EnglishTable };
    returnNull: false;
  }
}
