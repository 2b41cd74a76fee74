// A text with markup: each "<b>" … "</b>" pair of the template becomes the element given for
// "b", holding the enclosed text. The values are names other people chose (projects, members),
// so they go into text nodes after the template's tags are read: a value such as "<b>x</b>",
// "<img onerror=…>" or "{{project}}" shows as those characters and never becomes markup.
import { cloneElement, type ReactElement } from "react";
import { useTranslation } from "react-i18next";
import { markupSegments } from "./markupSegments";
import type { TranslationValues } from "../stores/page/translate";

/** The texts that carry markup. */
export type MarkupKey =
  "projects.leaveConfirm" | "projects.deleteConfirm" | "members.removeConfirm" | "members.transferConfirm";

export interface MarkupTextProps {
  i18nKey: MarkupKey;
  values: TranslationValues;
  /** The element of each tag name; the enclosed text becomes its children. */
  components: Readonly<Record<string, ReactElement>>;
}

export function MarkupText({ i18nKey, values, components }: MarkupTextProps) {
  // The hook's function makes the text follow a language change. The template is taken as it
  // stands and filled in here, piece by piece.
  const { t } = useTranslation();
  const template = t(i18nKey, { skipInterpolation: true });
  return (
    <>
      {markupSegments(template, values).map((segment, i) => {
        const element = segment.tag === null ? undefined : components[segment.tag];
        return element === undefined ? segment.text : cloneElement(element, { key: i }, segment.text);
      })}
    </>
  );
}
