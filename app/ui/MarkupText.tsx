// A text with markup: each "<b>" … "</b>" pair of the template becomes the element given for
// "b", holding the enclosed text. The values are names other people chose (projects, members),
// so they are inserted as text nodes after the template's tags are read: a value such as
// "<b>x</b>" or "<img onerror=…>" shows as those characters and never becomes markup.
import type { TFunction } from "i18next";
import type { ComponentType, ReactElement } from "react";
import { Trans, useTranslation } from "react-i18next";
import type { TranslationValues } from "./tableTranslator";

/** The texts that carry markup. */
export type MarkupKey =
  "projects.leaveConfirm" | "projects.deleteConfirm" | "members.removeConfirm" | "members.transferConfirm";

export interface MarkupTextProps {
  i18nKey: MarkupKey;
  values: TranslationValues;
  /** The element of each tag name; the enclosed text becomes its children. */
  components: Readonly<Record<"b", ReactElement>>;
}

// The library declares `Trans` as a union of two generic components (chosen by a type option),
// which JSX cannot call; these are the props used here.
const TransText = Trans as unknown as ComponentType<{
  t: TFunction;
  i18nKey: MarkupKey;
  values: TranslationValues;
  components: Readonly<Record<string, ReactElement>>;
}>;

export function MarkupText({ i18nKey, values, components }: MarkupTextProps) {
  // The hook's translation function makes the text follow a language change.
  const { t } = useTranslation();
  return <TransText t={t} i18nKey={i18nKey} values={values} components={components} />;
}
