// A layer that covers its container and centres its child; dimmed light, dark or not at all.
import type { HTMLAttributes, Ref } from "react";

export type OverlayDim = "light" | "dark" | "none";

export interface OverlayProps extends HTMLAttributes<HTMLDivElement> {
  dim?: OverlayDim;
  /** Covers the window instead of the container. */
  fixed?: boolean;
  zIndex?: number;
  ref?: Ref<HTMLDivElement>;
}

export function Overlay({ dim = "light", fixed, zIndex, className, style, ...rest }: OverlayProps) {
  return (
    <div
      className={className ? `ui-overlay ${className}` : "ui-overlay"}
      data-dim={dim}
      data-fixed={fixed ? "" : undefined}
      style={zIndex === undefined ? style : { zIndex, ...style }}
      {...rest}
    />
  );
}
