// Colour markers: the small dot beside a project's name and the round swatch of a colour picker.
// The caller gives the colour as background (and a selected swatch's border colour).
import type { HTMLAttributes } from "react";

export interface ColorDotProps extends HTMLAttributes<HTMLSpanElement> {
  /** "md" is 10 px, "sm" 8 px. */
  size?: "md" | "sm";
}

export function ColorDot({ size = "md", className, ...rest }: ColorDotProps) {
  return (
    <span className={className ? `ui-color-dot ${className}` : "ui-color-dot"} data-size={size} {...rest} />
  );
}

export type ColorSwatchProps = HTMLAttributes<HTMLDivElement>;

export function ColorSwatch({ className, ...rest }: ColorSwatchProps) {
  return <div className={className ? `ui-color-swatch ${className}` : "ui-color-swatch"} {...rest} />;
}
