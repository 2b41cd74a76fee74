// Writes the theme object out as CSS: the steps once on the root, each scheme's colours under the
// root attribute that picks it, and one class per font step. Nothing here touches the page; the
// build turns the text into a part of the one style sheet (`themeSheetPlugin.ts`).
import { bodyFont, type FontStep, type FontTable, headingFont, monoFont } from "./fonts";
import { stepName } from "./stepName";
import { type AppThemeConfig, appThemeConfig, schemeAttribute, type SchemeColors } from "./themeConfig";

function declarations(entries: Iterable<[string, string]>): string {
  return [...entries].map(([name, value]) => `  --${name}: ${value};`).join("\n");
}

function stepVars(prefix: string, table: Readonly<Record<string, number | string>>): [string, string][] {
  return Object.entries(table).map(([k, v]) => [
    `${prefix}${stepName(k)}`,
    typeof v === "number" ? `${v}px` : v,
  ]);
}

function colorBlock(selector: string, colors: SchemeColors, colorScheme: string): string {
  return `${selector} {\n  color-scheme: ${colorScheme};\n${declarations(Object.entries(colors))}\n}`;
}

function fontRule(className: string, step: FontStep): string {
  const lines = [
    `font-family: var(--font-${className.split("-")[1]})`,
    `font-size: ${step.size}px`,
    `line-height: ${step.lineHeight}px`,
  ];
  if (step.weight) lines.push(`font-weight: ${step.weight}`);
  if (step.letterSpacing !== undefined) lines.push(`letter-spacing: ${step.letterSpacing}px`);
  if (step.transform) lines.push(`text-transform: ${step.transform}`);
  if (step.color) lines.push(`color: var(--${step.color})`);
  return `.${className} {\n${lines.map((l) => `  ${l};`).join("\n")}\n}`;
}

function fontRules(name: string, table: FontTable): string[] {
  return table.steps.map((step, i) => fontRule(`ui-${name}-${i + 1}`, step));
}

export function themeSheet(config: AppThemeConfig = appThemeConfig): string {
  const root = declarations([
    ...stepVars("space", config.space),
    ...stepVars("size", config.size),
    ...stepVars("radius", config.radius),
    ...stepVars("elevation", config.elevation),
    ["zOverlay", String(config.zIndex.overlay)],
    ["zDropdown", String(config.zIndex.dropdown)],
    ["font-body", bodyFont.family],
    ["font-heading", headingFont.family],
    ["font-mono", monoFont.family],
  ]);
  const attr = (scheme: string) => `:root[${schemeAttribute}="${scheme}"]`;
  return (
    [
      "/* Generated from the theme object; edit app/ui/themeConfig.ts and app/ui/fonts.ts. */",
      `:root {\n${root}\n}`,
      // Light is also what a root without the attribute gets.
      colorBlock(`:root, ${attr("light")}`, config.schemes.light, "light"),
      colorBlock(attr("dark"), config.schemes.dark, "dark"),
      ...fontRules("body", bodyFont),
      ...fontRules("heading", headingFont),
      ...fontRules("mono", monoFont),
    ].join("\n\n") + "\n"
  );
}
