// An arrow drawn as the text arrow of the body font looks (a thin stem and a small filled head),
// for a button that shows nothing else: as a character it needed that button's text size, and
// every distinct text size is a font the engine looks up and loads before the window's first frame.

export interface TextArrowProps {
  direction: "up" | "down";
  /** The side of its square, in px. */
  size: number;
}

// In a square of 16, each where the character sat in its line: a little above the middle.
const paths = {
  up: "M8 0.5L10.75 4.5H8.7V13.5H7.3V4.5H5.25Z",
  down: "M7.5 0H8.5V8.4H10.8L8 11.6L5.2 8.4H7.5Z",
} as const;

export function TextArrow({ direction, size }: TextArrowProps) {
  return (
    <svg width={size} height={size} viewBox="0 0 16 16" fill="currentColor" aria-hidden>
      <path d={paths[direction]} />
    </svg>
  );
}
