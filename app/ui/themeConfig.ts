// The one theme object of the page: the colour scales and semantic colours of the light and the
// dark scheme, and the space, size, radius, z-order and elevation steps. The style sheet's custom
// properties for both schemes are generated from it (`themeSheet.ts`), named after the tokens the
// screens use: `$blue11` is `--blue11`, `$backgroundHover` is `--backgroundHover`, `$4` is
// `--space4` / `--size4` / `--radius4` and `$1.5` is `--space1_5`.
import {
  blue,
  blueDark,
  green,
  greenDark,
  red,
  redDark,
  sand,
  sandDark,
  yellow,
  yellowDark,
} from "@radix-ui/colors";

export type SchemeName = "light" | "dark";

/** Token name (without "$") → CSS colour. */
export type SchemeColors = Readonly<Record<string, string>>;

/** Steps 1-12 of a scale renamed to `prefix1`…`prefix12`. */
function renameScale(scale: Readonly<Record<string, string>>, prefix: string): Record<string, string> {
  const out: Record<string, string> = {};
  for (const [key, value] of Object.entries(scale)) out[prefix + key.replace(/^[a-z]+/, "")] = value;
  return out;
}

interface SchemeInput {
  neutral: Readonly<Record<string, string>>;
  blue: Readonly<Record<string, string>>;
  red: Readonly<Record<string, string>>;
  green: Readonly<Record<string, string>>;
  yellow: Readonly<Record<string, string>>;
  overrides: Readonly<Record<string, string>>;
  shadowColor: string;
}

function scheme(input: SchemeInput): SchemeColors {
  const color = renameScale(input.neutral, "color");
  const blues = renameScale(input.blue, "blue");
  return Object.freeze({
    ...color,
    ...blues,
    ...renameScale(input.red, "red"),
    ...renameScale(input.green, "green"),
    ...renameScale(input.yellow, "yellow"),
    color: color.color12!,
    colorFocus: color.color11!,
    placeholderColor: color.color9!,
    backgroundHover: color.color4!,
    backgroundPress: color.color5!,
    backgroundActive: blues.blue10!,
    // The accent a highlighted item fades from.
    accentBackground: blues.blue4!,
    shadowColor: input.shadowColor,
    ...input.overrides,
  });
}

/** Space, size and radius steps in pixels, keyed by the token's number. */
export type StepTable = Readonly<Record<string, number>>;

const space: StepTable = {
  "0": 0,
  "0.5": 2,
  "1": 4,
  "1.5": 6,
  "2": 8,
  "2.5": 10,
  "3": 12,
  "3.5": 14,
  "4": 16,
  "5": 20,
  "6": 24,
  "7": 28,
  "8": 32,
  "9": 40,
  "10": 48,
};

// Control heights: a button of size `$3` is 36 px high.
const size: StepTable = {
  "0": 0,
  "0.5": 16,
  "1": 20,
  "1.5": 24,
  "2": 28,
  "2.5": 32,
  "3": 36,
  "3.5": 40,
  "4": 44,
  "5": 52,
  "6": 64,
  "7": 74,
  "8": 84,
  "9": 94,
  "10": 104,
};

const radius: StepTable = {
  "0": 0,
  "1": 3,
  "1.5": 4,
  "2": 5,
  "3": 7,
  "4": 9,
  "5": 10,
  "6": 16,
  "7": 19,
  "8": 22,
  "9": 26,
  "10": 34,
};

export const appThemeConfig = Object.freeze({
  space,
  size,
  radius,
  /** Box shadows by elevation step, drawn in the scheme's `shadowColor`. */
  elevation: {
    "1": "0 1px 2px var(--shadowColor)",
    "2": "0 2px 8px var(--shadowColor)",
    "3": "0 4px 16px var(--shadowColor)",
    "4": "0 8px 28px var(--shadowColor)",
  } as Readonly<Record<string, string>>,
  zIndex: { overlay: 100, dropdown: 9999 },
  schemes: {
    light: scheme({
      neutral: sand,
      blue,
      red,
      green,
      yellow,
      shadowColor: "rgba(0,0,0,0.12)",
      overrides: {
        background: "#f4f3f1",
        borderColor: "#dcdbd8",
        taskBackground: "#e3e6ee",
        taskDoneOverlay: "rgba(255,255,255,0.05)",
        selectedBackground: "#d8dbe8",
      },
    }),
    dark: scheme({
      neutral: sandDark,
      blue: blueDark,
      red: redDark,
      green: greenDark,
      yellow: yellowDark,
      shadowColor: "rgba(0,0,0,0.5)",
      overrides: {
        background: "#1e1e1e",
        borderColor: "#333",
        taskBackground: "#22252a",
        taskDoneOverlay: "rgba(0,0,0,0.15)",
        selectedBackground: "#3a3a3a",
      },
    }),
  } satisfies Record<SchemeName, SchemeColors>,
});

export type AppThemeConfig = typeof appThemeConfig;

/** The root attribute that picks the scheme (`<html data-theme="dark">`). */
export const schemeAttribute = "data-theme";
