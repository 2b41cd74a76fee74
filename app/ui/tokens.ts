// Helpers that turn theme tokens into CSS values for style attributes.
import { stepName } from "./stepName";
import { appThemeConfig } from "./themeConfig";

/** A colour token (`"blue10"` or `"$blue10"`) as its custom property; any other text is CSS as is. */
export function colorValue(token: string): string {
  const name = token.startsWith("$") ? token.slice(1) : token;
  return Object.hasOwn(appThemeConfig.schemes.light, name) ? `var(--${name})` : token;
}

export type Step = 0 | 0.5 | 1 | 1.5 | 2 | 2.5 | 3 | 3.5 | 4 | 5 | 6 | 7 | 8 | 9 | 10;

export const space = (step: Step) => `var(--space${stepName(String(step))})`;
export const size = (step: Step) => `var(--size${stepName(String(step))})`;
export const radius = (step: Step) => `var(--radius${stepName(String(step))})`;
