// A dialog primitive that is shown for as long as it is mounted, drawn into the body; its own
// closing (Escape, a press outside) calls `onClose`.
import { Dialog } from "radix-ui";
import type { ReactNode } from "react";

export function ShownDialog({ onClose, children }: { onClose: () => void; children: ReactNode }) {
  return (
    <Dialog.Root
      open
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
    >
      <Dialog.Portal>{children}</Dialog.Portal>
    </Dialog.Root>
  );
}

/** An `onOpenAutoFocus` that puts focus on the panel itself, so Enter presses no button. */
export function focusPanel(event: Event): void {
  event.preventDefault();
  (event.currentTarget as HTMLElement | null)?.focus();
}
