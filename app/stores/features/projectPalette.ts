// The colours a project can take, in the order the project dialogs show their swatches.
export { defaultProjectColor } from "../../docs/projectMeta";

export interface PaletteColor {
  /** Also the key of the colour's swatch. */
  readonly name: string;
  readonly value: string;
}

export const projectPalette: readonly PaletteColor[] = Object.freeze(
  (
    [
      ["red", "#ef4444"],
      ["orange", "#f97316"],
      ["amber", "#f59e0b"],
      ["yellow", "#eab308"],
      ["lime", "#84cc16"],
      ["green", "#22c55e"],
      ["emerald", "#10b981"],
      ["teal", "#14b8a6"],
      ["cyan", "#06b6d4"],
      ["blue", "#3b82f6"],
      ["sky", "#0ea5e9"],
      ["indigo", "#6366f1"],
      ["violet", "#8b5cf6"],
      ["purple", "#a855f7"],
      ["fuchsia", "#d946ef"],
      ["pink", "#ec4899"],
      ["rose", "#f43f5e"],
    ] as const
  ).map(([name, value]) => Object.freeze({ name, value })),
);
