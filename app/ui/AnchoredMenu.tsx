// A dropdown menu, open while it is drawn, that hangs from an empty point fixed to the window. The
// caller places the point (a pointer's spot or a button's corner, kept inside the window by its
// own rules), so the menu opens the same from a right-click as from a button. A press outside or
// Escape asks the caller to close it; the focus returns nowhere, as the point cannot take it.
import { DropdownMenu } from "radix-ui";
import type { Ref } from "react";
import { Portal } from "./Portal";

/** The point's place in the window: its top, and its left or its right edge's distance from the window's right. */
export type MenuAnchor = { top: number } & (
  { left: number; right?: never } | { right: number; left?: never }
);

export interface AnchoredMenuProps extends Omit<
  DropdownMenu.DropdownMenuContentProps,
  "side" | "align" | "sideOffset" | "avoidCollisions" | "onCloseAutoFocus"
> {
  anchor: MenuAnchor;
  /** The menu's top-left corner at the point ("start") or its top-right one ("end"). */
  align?: "start" | "end";
  /** The point drawn in the document's body: inside a moved list (a feed's rows) a fixed point would move with it. */
  anchorInBody?: boolean;
  onClose: () => void;
  ref?: Ref<HTMLDivElement>;
}

export function AnchoredMenu({
  anchor,
  align = "start",
  anchorInBody = false,
  onClose,
  className,
  style,
  ref,
  children,
  ...content
}: AnchoredMenuProps) {
  const point = (
    <DropdownMenu.Trigger asChild>
      <span
        aria-hidden
        data-menu-anchor=""
        style={{
          position: "fixed",
          left: anchor.left,
          right: anchor.right,
          top: anchor.top,
          width: 0,
          height: 0,
        }}
      />
    </DropdownMenu.Trigger>
  );
  return (
    // Not modal: the modal form locks scrolling with a style element the page does not admit.
    <DropdownMenu.Root open modal={false} onOpenChange={(open) => open || onClose()}>
      {anchorInBody ? <Portal>{point}</Portal> : point}
      <DropdownMenu.Portal>
        <DropdownMenu.Content
          {...content}
          ref={ref}
          className={className ? `ui-root ui-dropdown-panel ${className}` : "ui-root ui-dropdown-panel"}
          side="bottom"
          align={align}
          sideOffset={0}
          avoidCollisions={false}
          style={{ zIndex: 9999, ...style }}
          onCloseAutoFocus={(event) => event.preventDefault()}
        >
          {children}
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
