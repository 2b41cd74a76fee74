/** What a panel asks its screen to confirm; the screen runs `onConfirm` when the user agrees. */
export interface ConfirmRequest {
  title: string;
  message: string;
  confirmLabel: string;
  onConfirm: () => void;
}

export type Confirm = (request: ConfirmRequest) => void;
