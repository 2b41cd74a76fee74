// Where a note's menu stands: at the wanted corner, kept inside the window with a margin.

export const noteMenuWidth = 140;
export const noteMenuMargin = 8;

export interface MenuCorner {
  top: number;
  left: number;
}

export function noteMenuCorner(
  wanted: MenuCorner,
  menuHeight: number,
  windowWidth: number,
  windowHeight: number,
): MenuCorner {
  return {
    top: Math.max(noteMenuMargin, Math.min(wanted.top, windowHeight - menuHeight - noteMenuMargin)),
    left: Math.min(wanted.left, windowWidth - noteMenuWidth),
  };
}
