// The theme and language choices: a segmented radio group each, with the current preference
// drawn active. The providers above the screen apply a new choice at once.
import { useTranslation } from "react-i18next";
import type { LangPref, ThemePref } from "../../stores/page/settingsStore";
import { SegmentOption, SegmentRow } from "../../ui/Segmented";

type TextKey =
  | "settings.appearance.title"
  | "settings.language.title"
  | "theme.light"
  | "theme.dark"
  | "theme.system"
  | "settings.language.english"
  | "settings.language.finnish"
  | "settings.language.system";

export interface PickerProps<T extends string> {
  value: T;
  onChange: (value: T) => void;
}

function ChoicePicker<T extends string>({
  label,
  choices,
  value,
  onChange,
}: PickerProps<T> & { label: TextKey; choices: readonly (readonly [T, TextKey])[] }) {
  const { t } = useTranslation();
  return (
    <SegmentRow value={value} onValueChange={(v) => onChange(v as T)} aria-label={t(label)}>
      {choices.map(([choice, text]) => (
        <SegmentOption key={choice} value={choice}>
          {t(text)}
        </SegmentOption>
      ))}
    </SegmentRow>
  );
}

const themeChoices: readonly (readonly [ThemePref, TextKey])[] = [
  ["light", "theme.light"],
  ["dark", "theme.dark"],
  ["system", "theme.system"],
];

const languageChoices: readonly (readonly [LangPref, TextKey])[] = [
  ["en", "settings.language.english"],
  ["fi", "settings.language.finnish"],
  ["system", "settings.language.system"],
];

export function ThemePicker(props: PickerProps<ThemePref>) {
  return <ChoicePicker label="settings.appearance.title" choices={themeChoices} {...props} />;
}

export function LanguagePicker(props: PickerProps<LangPref>) {
  return <ChoicePicker label="settings.language.title" choices={languageChoices} {...props} />;
}
