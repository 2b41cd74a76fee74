// The dialogs a note card opens and its jump to the main feed, which live beside the card: the
// image viewer, the move and debug dialogs, the reminder dialog and `goToNote`.
export { AttachmentViewer, type AttachmentViewerProps, type ViewerAttachment } from "./AttachmentViewer";
export { MoveToProjectDialog, type MoveToProjectDialogProps } from "./MoveToProjectDialog";
export { NoteDebugView, type NoteDebugViewProps } from "./NoteDebugView";
export { ReminderDialog, type ReminderDialogProps } from "./ReminderDialog";
export { goToNote } from "./goToNote";
