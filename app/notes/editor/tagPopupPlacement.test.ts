// Where the tag popup goes for a run's box, in a window 768 px high: the half rule, and the
// editor's toolbar kept visible when the popup opens above the run.
import { describe, expect, it } from "vitest";
import { tagPopupPlacement } from "./tagPopup";

const box = (left: number, top: number, right = left + 30, bottom = top + 20) => ({
  left,
  top,
  right,
  bottom,
});
const popup = { width: 200, height: 120 };

describe("tagPopupPlacement", () => {
  it.each([
    [
      "upper half: below the run, the toolbar above it changes nothing",
      box(40, 200),
      box(20, 160, 600, 196),
      { left: 40, top: 224 },
    ],
    ["lower half, no toolbar: above the run", box(40, 680), null, { left: 40, bottom: 92 }],
    [
      "lower half, the toolbar right above the run: above the toolbar",
      box(40, 680),
      box(20, 640, 600, 676),
      { left: 40, bottom: 132 },
    ],
    [
      "the toolbar beyond the popup's height: above the run",
      box(40, 680),
      box(20, 500, 600, 536),
      { left: 40, bottom: 92 },
    ],
    [
      "the toolbar beside the popup, not under it: above the run",
      box(40, 680),
      box(300, 640, 600, 676),
      { left: 40, bottom: 92 },
    ],
  ])("%s", (_what, run, toolbar, placed) => {
    expect(tagPopupPlacement(run, 768, popup, toolbar)).toEqual(placed);
  });
});
