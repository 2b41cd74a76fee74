import { describe, expect, it } from "vitest";
import { bodyFont } from "./fonts";
import { appThemeConfig } from "./themeConfig";
import { themeSheet } from "./themeSheet";

// Every colour token the screens name.
const scales = ["color", "blue", "red", "green", "yellow"].flatMap((s) =>
  Array.from({ length: 12 }, (_, i) => `${s}${i + 1}`),
);
const semantic = [
  "color",
  "colorFocus",
  "placeholderColor",
  "background",
  "backgroundHover",
  "backgroundPress",
  "backgroundActive",
  "borderColor",
  "shadowColor",
  "accentBackground",
  "taskBackground",
  "taskDoneOverlay",
  "selectedBackground",
];
const steps = ["space", "size", "radius"].flatMap((k) =>
  ["1", "1_5", "2", "3", "4", "5", "6", "8", "9", "10"].map((n) => k + n),
);

/** The declarations of the rule whose selector is exactly `selector`. */
function block(sheet: string, selector: string): Map<string, string> {
  const start = sheet.indexOf(`${selector} {`);
  expect(start, selector).toBeGreaterThanOrEqual(0);
  const body = sheet.slice(start, sheet.indexOf("}", start));
  return new Map([...body.matchAll(/--([\w-]+): ([^;]+);/g)].map((m) => [m[1]!, m[2]!]));
}

describe("theme sheet", () => {
  const sheet = themeSheet();
  const light = block(sheet, ':root, :root[data-theme="light"]');
  const dark = block(sheet, ':root[data-theme="dark"]');
  const root = block(sheet, ":root");

  it("gives every colour token the screens name a value in both schemes", () => {
    const isColor = (v: string | undefined) =>
      v !== undefined && /^(#[0-9a-f]{3,8}|rgba\([\d.,\s]+\))$/.test(v);
    const missing = [...scales, ...semantic].filter((t) => !isColor(light.get(t)) || !isColor(dark.get(t)));
    expect(missing).toEqual([]);
  });

  it("carries the fixed colours and the active blue of each scheme", () => {
    expect([light.get("background"), dark.get("background")]).toEqual(["#f4f3f1", "#1e1e1e"]);
    expect([light.get("borderColor"), dark.get("borderColor")]).toEqual(["#dcdbd8", "#333"]);
    expect([light.get("selectedBackground"), dark.get("selectedBackground")]).toEqual(["#d8dbe8", "#3a3a3a"]);
    expect(light.get("backgroundActive")).toBe(light.get("blue10"));
    expect(dark.get("backgroundActive")).toBe(dark.get("blue10"));
    expect(dark.get("blue10")).not.toBe(light.get("blue10"));
  });

  it("publishes the steps, the layers and the monospace family once", () => {
    for (const step of steps) expect(root.get(step), step).toMatch(/^\d+px$/);
    expect(root.get("zDropdown")).toBe("9999");
    expect(root.get("zOverlay")).toBe("100");
    expect(root.get("font-mono")).toMatch(/^ui-monospace, /);
    expect(Object.keys(appThemeConfig.schemes.light).sort()).toEqual(
      Object.keys(appThemeConfig.schemes.dark).sort(),
    );
  });

  it("has one class per body font step", () => {
    expect(sheet).toContain(
      ".ui-body-7 {\n  font-family: var(--font-body);\n  font-size: 23px;\n  line-height: 33px;",
    );
    expect(sheet.match(/\.ui-body-\d+ \{/g)).toHaveLength(bodyFont.steps.length);
  });
});
