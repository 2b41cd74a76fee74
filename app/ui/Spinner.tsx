// A turning ring that says something is under way.
import type { CSSProperties } from "react";

export interface SpinnerProps {
  /** Diameter in pixels. */
  size?: number;
  label?: string;
  style?: CSSProperties;
}

export function Spinner({ size = 16, label, style }: SpinnerProps) {
  return (
    <span
      className="ui-spinner"
      role="status"
      aria-label={label}
      style={{ width: size, height: size, ...style }}
    />
  );
}
