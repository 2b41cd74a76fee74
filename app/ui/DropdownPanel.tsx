// The box of every dropdown and menu: above everything else on the screen (z-order 9999).
import type { HTMLAttributes, Ref } from "react";

export type DropdownPanelProps = HTMLAttributes<HTMLDivElement> & { ref?: Ref<HTMLDivElement> };

export function DropdownPanel({ className, ...rest }: DropdownPanelProps) {
  return <div className={className ? `ui-dropdown-panel ${className}` : "ui-dropdown-panel"} {...rest} />;
}
