// The frame both shared dialogs draw in: a light-dimmed overlay over the whole window, drawn into
// the body, with the panel in its centre. The dialog primitive gives the focus trap and return,
// Escape and the outside press (both close through `onClose`) and the roles.
import { Dialog } from "radix-ui";
import type { CSSProperties, ReactNode, RefObject } from "react";
import { Overlay } from "./Overlay";
import { focusPanel, ShownDialog } from "./ShownDialog";

export interface DialogFrameProps {
  title: ReactNode;
  /** The line under the title; an element (a markup text) is placed as it is. None: no line. */
  description?: ReactNode;
  width: number;
  /** A CSS length; a panel that would be taller shrinks the children that allow it. */
  maxHeight?: string;
  zIndex?: number;
  onClose: () => void;
  /** Where focus goes on opening; by default the panel itself, so no button is pressed by Enter. */
  onOpenAutoFocus?: (event: Event) => void;
  /** The field that takes the focus on opening (when no `onOpenAutoFocus` is given). */
  initialFocus?: RefObject<HTMLElement | null>;
  /** More of the panel's style (a height limit). */
  panelStyle?: CSSProperties;
  /** A press on the backdrop does nothing instead of closing (Escape still closes). */
  keepOpenOnOutsidePress?: boolean;
  children?: ReactNode;
}

export function DialogFrame({
  title,
  description,
  width,
  maxHeight,
  zIndex,
  onClose,
  onOpenAutoFocus,
  initialFocus,
  panelStyle,
  keepOpenOnOutsidePress,
  children,
}: DialogFrameProps) {
  const focusField = (event: Event) => {
    event.preventDefault();
    initialFocus?.current?.focus();
  };
  return (
    <ShownDialog onClose={onClose}>
      {/* A plain backdrop, not the primitive's overlay: that one locks scrolling by adding a
            style element, which the page's content security policy refuses. A press on it is
            outside the content, so the primitive still closes through onOpenChange. The body
            takes no pointer events while the dialog is shown; the backdrop does. */}
      <Overlay dim="light" fixed zIndex={zIndex} style={{ pointerEvents: "auto" }}>
        <Dialog.Content
          className="ui-dialog-panel"
          style={{ width, maxHeight, ...panelStyle }}
          {...(description === undefined ? { "aria-describedby": undefined } : {})}
          {...(keepOpenOnOutsidePress ? { onInteractOutside: (event: Event) => event.preventDefault() } : {})}
          onOpenAutoFocus={onOpenAutoFocus ?? (initialFocus ? focusField : focusPanel)}
        >
          <Dialog.Title className="ui-heading ui-body-5" style={{ fontWeight: 600, color: "var(--color)" }}>
            {title}
          </Dialog.Title>
          {description !== undefined && (
            <Dialog.Description asChild>
              <div className="ui-text ui-body-3" style={{ color: "var(--color10)" }}>
                {description}
              </div>
            </Dialog.Description>
          )}
          {children}
        </Dialog.Content>
      </Overlay>
    </ShownDialog>
  );
}
