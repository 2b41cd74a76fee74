import { describe, expect, it } from "vitest";
import { bodyFont, headingFont, monoFont, monoFontFamily } from "./fonts";

const sizes = (t: typeof bodyFont) => t.steps.map((s) => s.size);
const lines = (t: typeof bodyFont) => t.steps.map((s) => s.lineHeight);

describe("font tables", () => {
  it.each([
    ["body sizes", sizes(bodyFont), [12, 14, 15, 16, 18, 20, 23, 26, 34, 52, 62, 70, 81, 104, 128, 151]],
    [
      "body line heights",
      lines(bodyFont),
      [21, 23, 25, 26, 28, 30, 33, 37, 45, 65, 76, 85, 97, 122, 149, 174],
    ],
    [
      "heading sizes",
      sizes(headingFont),
      [12, 14, 15, 16, 15, 17, 23, 26, 36, 50, 62, 70, 81, 104, 128, 151],
    ],
    ["mono sizes", sizes(monoFont), [12, 14, 15, 16, 18, 20, 23, 25, 34, 47, 59, 70, 81, 104, 128, 140]],
  ])("%s are the scaled base sizes", (_name, got, want) => {
    expect(got).toEqual(want);
  });

  it("rounds half up: body step 7 is 23 px on a 33 px line", () => {
    expect(bodyFont.steps[6]).toMatchObject({ size: 23, lineHeight: 33 });
  });

  it("carries the heading's per-step rules forward", () => {
    expect(headingFont.steps[5]).toMatchObject({
      size: 17,
      lineHeight: 29,
      weight: "400",
      transform: "uppercase",
      color: "colorFocus",
      letterSpacing: 1,
    });
    expect(headingFont.steps[6]).toMatchObject({
      weight: "700",
      transform: "none",
      color: "color",
      letterSpacing: 0,
    });
    expect(headingFont.steps[8]).toMatchObject({ size: 36, lineHeight: 45, letterSpacing: -1 });
    expect(headingFont.steps[10]!.letterSpacing).toBe(-1.5);
    expect(monoFont.steps.map((s) => s.lineHeight).slice(0, 4)).toEqual([18, 21, 23, 24]);
  });

  it("keeps the family lists in their order", () => {
    expect(monoFontFamily).toBe(
      'ui-monospace, SFMono-Regular, "SF Mono", Menlo, Consolas, "Liberation Mono", monospace',
    );
    expect(
      bodyFont.family.startsWith('Inter, -apple-system, system-ui, BlinkMacSystemFont, "Segoe UI"'),
    ).toBe(true);
  });
});
