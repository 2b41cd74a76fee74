// A modal question with a destructive confirm button. It never closes itself: confirm calls
// `onConfirm` and the caller closes it; cancel, the backdrop and Escape call `onClose`. Enter does
// nothing (focus starts on the panel, not on a button).
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { Button } from "./Button";
import { DialogFrame } from "./DialogFrame";
import { Text } from "./Text";

export interface ConfirmDialogProps {
  title: string;
  /** Text or an element such as a markup text. */
  message: ReactNode;
  warning?: string;
  children?: ReactNode;
  confirmLabel: string;
  cancelLabel?: string;
  width?: number;
  /** Replaces the overlay's z-order (to lie above another layer). */
  zIndex?: number;
  onConfirm: () => void;
  onClose: () => void;
}

export function ConfirmDialog({
  title,
  message,
  warning,
  children,
  confirmLabel,
  cancelLabel,
  width = 360,
  zIndex,
  onConfirm,
  onClose,
}: ConfirmDialogProps) {
  const { t } = useTranslation();
  return (
    <DialogFrame title={title} description={message} width={width} zIndex={zIndex} onClose={onClose}>
      {warning !== undefined && (
        <Text as="div" size={2} color="color11">
          {warning}
        </Text>
      )}
      {children}
      <div className="ui-dialog-buttons">
        <Button size={3} onClick={onClose}>
          {cancelLabel ?? t("common.cancel")}
        </Button>
        <Button size={3} variant="red" onClick={onConfirm}>
          {confirmLabel}
        </Button>
      </div>
    </DialogFrame>
  );
}
