// The body, heading and monospace font tables: sizes are the base sizes times 1.125, rounded half
// up; line heights are computed from those resulting sizes. A font-size token `$n` is step n.
export const fontScale = 1.125;

export interface FontStep {
  size: number;
  lineHeight: number;
  weight?: string;
  letterSpacing?: number;
  transform?: "uppercase" | "none";
  /** A colour token name (without "$"). */
  color?: string;
}

export interface FontTable {
  family: string;
  /** Steps 1-16, index 0 is step 1. */
  steps: readonly FontStep[];
}

const scaled = (base: number) => Math.round(base * fontScale);

/** A value that holds from its step on until the next step that names one. */
function fromStep<T>(table: Readonly<Record<number, T>>, step: number): T | undefined {
  let value: T | undefined;
  for (let s = 1; s <= step; s++) if (table[s] !== undefined) value = table[s];
  return value;
}

interface FontRules {
  family: readonly string[];
  base: readonly number[];
  lineHeight: (size: number) => number;
  weight: Readonly<Record<number, string>>;
  letterSpacing: Readonly<Record<number, number>>;
  transform?: Readonly<Record<number, "uppercase" | "none">>;
  color?: Readonly<Record<number, string>>;
}

/** A CSS font-family value of `families`, in their order (names with spaces quoted). */
export function familyList(families: readonly string[]): string {
  return families.map((f) => (/[\s]/.test(f) ? `"${f}"` : f)).join(", ");
}

export function buildFontTable(rules: FontRules): FontTable {
  return {
    family: familyList(rules.family),
    steps: rules.base.map((base, i) => {
      const step = i + 1;
      const size = scaled(base);
      const out: FontStep = { size, lineHeight: rules.lineHeight(size) };
      const weight = fromStep(rules.weight, step);
      if (weight !== undefined) out.weight = weight;
      const spacing = fromStep(rules.letterSpacing, step);
      if (spacing !== undefined) out.letterSpacing = spacing;
      const transform = rules.transform && fromStep(rules.transform, step);
      if (transform) out.transform = transform;
      const color = rules.color && fromStep(rules.color, step);
      if (color) out.color = color;
      return out;
    }),
  };
}

/** The body and heading families, in the order they are preferred. */
export const sansFamily: readonly string[] = [
  "Inter",
  "-apple-system",
  "system-ui",
  "BlinkMacSystemFont",
  "Segoe UI",
  "Roboto",
  "Helvetica",
  "Arial",
  "sans-serif",
];
const sansBase = [11, 12, 13, 14, 16, 18, 20, 23, 30, 46, 55, 62, 72, 92, 114, 134];

export const bodyFont = buildFontTable({
  family: sansFamily,
  base: sansBase,
  lineHeight: (s) => Math.round(s * 1.1 + (s >= 12 ? 8 : 4)),
  weight: { 1: "400" },
  letterSpacing: { 4: 0 },
});

export const headingFont = buildFontTable({
  family: sansFamily,
  base: sansBase.map((b, i) => ({ 5: 13, 6: 15, 9: 32, 10: 44 })[i + 1] ?? b),
  lineHeight: (s) => Math.round(s * 1.1 + (s < 30 ? 10 : 5)),
  weight: { 6: "400", 7: "700" },
  letterSpacing: { 5: 2, 6: 1, 7: 0, 9: -1, 10: -1.5, 12: -2, 14: -3, 15: -4 },
  transform: { 6: "uppercase", 7: "none" },
  color: { 6: "colorFocus", 7: "color" },
});

const monoFamily = [
  "ui-monospace",
  "SFMono-Regular",
  "SF Mono",
  "Menlo",
  "Consolas",
  "Liberation Mono",
  "monospace",
];

export const monoFont = buildFontTable({
  family: monoFamily,
  base: [11, 12, 13, 14, 16, 18, 20, 22, 30, 42, 52, 62, 72, 92, 114, 124],
  lineHeight: (s) => Math.round(s * 1.5),
  weight: { 1: "500" },
  letterSpacing: { 4: 0 },
});

/** The monospace family list, also published as `--font-mono`. */
export const monoFontFamily = monoFont.family;

/** The default body step. */
export const defaultBodyStep = 4;
