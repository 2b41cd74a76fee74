// A font stack as this machine can draw it: the families before the first one the web view has
// are left out. The engine skips them too, but it looks each of them up again for every size and
// weight the page uses, and on Linux every such lookup is a full fontconfig match of its own: with
// the body's list that was six misses before its first present family for each text style of the
// first screen. The present family and everything after it stay, for the characters it lacks.
import { familyList } from "./fonts";

/** Whether the web view draws with the family of that name. */
export type FamilyProbe = (family: string) => boolean;

// The generic families always resolve, so nothing after them is ever reached.
const generic = new Set(["serif", "sans-serif", "monospace", "cursive", "fantasy"]);

/** `families` from the first one that `present` reports (the last one is kept in any case). */
export function fromFirstPresent(families: readonly string[], present: FamilyProbe): readonly string[] {
  const first = families.findIndex((f, i) => i === families.length - 1 || generic.has(f) || present(f));
  return families.slice(Math.max(0, first));
}

// Wide and narrow letters, so that two different faces hardly ever measure the same.
const sample = "mmmmmmmmmmlllliiiiWWQQ@@";
const fallbacks = ["monospace", "serif"];

/** A canvas's 2D context, as far as the probe uses it. */
export interface MeasureContext {
  font: string;
  measureText(text: string): { width: number };
}

/**
 * Measures on `context`: a family the engine lacks falls back to the next one, so with either
 * generic family behind it the text measures as that one alone. Only a family that measures so
 * behind both counts as missing. Null when the context measures nothing.
 */
export function measuringProbe(context: MeasureContext): FamilyProbe | null {
  const width = (font: string): number => {
    context.font = font;
    return context.measureText(sample).width;
  };
  const alone = fallbacks.map((g) => width(`40px ${g}`));
  if (alone.some((w) => !(w > 0))) return null;
  return (family) => fallbacks.some((g, i) => width(`40px ${familyList([family])}, ${g}`) !== alone[i]);
}

/**
 * The CSS value of `families` from their first present one, measured on a canvas of the page; the
 * whole list where nothing measures text (tests without an engine) or the measuring fails.
 */
export function presentFamilyList(families: readonly string[]): string {
  try {
    const context =
      typeof document === "undefined" ? null : document.createElement("canvas").getContext("2d");
    const probe = context && typeof context.measureText === "function" ? measuringProbe(context) : null;
    return familyList(probe ? fromFirstPresent(families, probe) : families);
  } catch {
    return familyList(families);
  }
}
