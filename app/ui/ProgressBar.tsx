// A track with a fill as wide as the progress, clamped to 0…1.
import type { HTMLAttributes } from "react";
import { colorValue } from "./tokens";

export interface ProgressBarProps extends HTMLAttributes<HTMLDivElement> {
  progress: number;
  /** A colour token or CSS colour; `$blue10` by default. */
  fillColor?: string;
}

/** The fill's width as a CSS percentage; anything not a number counts as no progress. */
export function progressWidth(progress: number): string {
  const clamped = Number.isFinite(progress) ? Math.min(1, Math.max(0, progress)) : 0;
  return `${clamped * 100}%`;
}

export function ProgressBar({ progress, fillColor = "blue10", className, ...rest }: ProgressBarProps) {
  const width = progressWidth(progress);
  return (
    <div
      className={className ? `ui-progress ${className}` : "ui-progress"}
      role="progressbar"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={Math.round(parseFloat(width))}
      {...rest}
    >
      <div className="ui-progress-fill" style={{ width, background: colorValue(fillColor) }} />
    </div>
  );
}
