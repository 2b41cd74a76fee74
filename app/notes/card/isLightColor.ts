// Whether dark text reads better than white on a colour: the perceived brightness of a colour
// written as "#RRGGBB". Anything else counts as dark, so it gets white text.
const hexColor = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i;

export function isLightColor(color: string): boolean {
  const match = hexColor.exec(color);
  if (!match) return false;
  const [r, g, b] = match.slice(1).map((part) => parseInt(part, 16)) as [number, number, number];
  return 0.299 * r + 0.587 * g + 0.114 * b > 120;
}
