import { describe, expect, it } from "vitest";
import { sansFamily } from "./fonts";
import { fromFirstPresent, type MeasureContext, measuringProbe, presentFamilyList } from "./presentFamilies";

// A canvas whose engine has `installed` (and the generic families): a font value draws with its
// first family it has, and each face measures differently; "twin" measures as the monospace face.
function canvasWith(installed: readonly string[]): MeasureContext {
  const widths: Record<string, number> = { monospace: 100, serif: 90, twin: 100 };
  return {
    font: "",
    measureText() {
      const families = this.font
        .replace(/^40px /, "")
        .split(", ")
        .map((f) => f.replace(/"/g, ""));
      const drawn = families.find((f) => f in widths || installed.includes(f))!;
      return { width: widths[drawn] ?? 50 + installed.indexOf(drawn) };
    },
  };
}

describe("a font stack from its first present family", () => {
  it.each([
    { installed: ["Helvetica", "Arial"], from: ["Helvetica", "Arial", "sans-serif"], asks: 7 },
    { installed: ["Inter", "Helvetica"], from: sansFamily, asks: 1 },
    { installed: ["Segoe UI", "Roboto"], from: sansFamily.slice(4), asks: 5 },
    { installed: [], from: ["sans-serif"], asks: 8 },
  ])("with $installed installed starts at $from.0", ({ installed, from, asks }) => {
    const probe = measuringProbe(canvasWith(installed))!;
    const asked: string[] = [];
    const present = (family: string) => (asked.push(family), probe(family));
    expect(fromFirstPresent(sansFamily, present)).toEqual(from);
    // Nothing after it is measured, and a generic family never is.
    expect(asked).toEqual(sansFamily.slice(0, asks));
  });

  it("counts a face that measures as one generic family alone as present", () => {
    const probe = measuringProbe(canvasWith(["twin"]))!;
    expect(fromFirstPresent(["twin", "sans-serif"], probe)).toEqual(["twin", "sans-serif"]);
  });

  it("keeps the last family when every one is missing", () => {
    expect(fromFirstPresent(["Menlo", "Consolas"], () => false)).toEqual(["Consolas"]);
  });

  it("measures nothing where the canvas gives no widths, and writes the whole list without a canvas", () => {
    expect(measuringProbe({ font: "", measureText: () => ({ width: 0 }) })).toBeNull();
    expect(presentFamilyList(["Segoe UI", "Roboto", "sans-serif"])).toBe('"Segoe UI", Roboto, sans-serif');
  });
});
