export { NoteEditor, type NoteEditorProps } from "./NoteEditor";
export { noteEditorExtensions, type NoteExtensionOptions } from "./noteExtensions";
export { TagNode } from "./tagNode";
export { createLinkExtension } from "./linkExtension";
export { linkHrefFromText, syncLinkHrefToText } from "./linkHref";
export { editorToolbarItems, type EditorToolbarItem } from "./editorToolbarItems";
export { EditorToolbar } from "./EditorToolbar";
export { ToolbarButton, type ToolbarButtonProps } from "./ToolbarButton";
export { FadeScrollContainer, FadeScrollEdge, type FadeScrollContainerProps } from "./FadeScrollContainer";
export { createTagNode, insertTag } from "./tagSuggestion";
export { findTagMatch, findTagRun } from "./tagMatch";
export { tagSuggestionRows, type TagSuggestion, type TagLister } from "./tagSuggestionRows";
export { MentionList, type MentionListHandle, type MentionListProps } from "./MentionList";
export { tagPopupPlacement } from "./tagPopup";
export { TagsRepoContext } from "./tagsRepoContext";
export { InlineNoteEditor, type InlineNoteEditorProps } from "./InlineNoteEditor";
export {
  inlineEditActions,
  sessionInlineEditActions,
  type InlineEditActions,
  type InlineEditDeps,
} from "./inlineEditActions";
export type { NoteFeedView, JumpFlag } from "./noteFeedView";
export { useNoteFeed, type NoteFeedSource } from "./useNoteFeed";
export {
  useFeedScroller,
  unloadedRowHeight,
  type FeedScroller,
  type FeedScrollerOptions,
} from "./useFeedScroller";
export { FeedList, type FeedListProps } from "./FeedList";
export { ScrollToBottomButton, type ScrollToBottomButtonProps } from "./ScrollToBottomButton";
export { Composer, type ComposerProps } from "./Composer";
export { ComposeBox, type ComposeBoxProps, type ComposeProject } from "./ComposeBox";
export {
  composeSubmit,
  useComposeSubmit,
  type ComposeSubmit,
  type ComposeSubmitTarget,
} from "./composeSubmit";
export { UiStoreContext } from "./uiStoreContext";
export { imagePaste, type ImagePasteOptions } from "./imagePaste";
export { measureImage, pickImageAttachments, readPastedImages, type ImageSize } from "./imageAttachments";
export { NoteCard, type NoteCardProps } from "./NoteCard";
export { attachmentUrlCache, type AttachmentTile } from "./attachmentTiles";
export { goToNote } from "./goToNote";
export {
  NoteServicesContext,
  sessionNoteServices,
  useNoteServices,
  tagFeedName,
  type NoteServices,
  type NoteViewsNotesStore,
} from "./noteServices";
export { AttachmentViewer, type AttachmentViewerProps, type ViewerAttachment } from "./AttachmentViewer";
export { MoveToProjectDialog, type MoveToProjectDialogProps } from "./MoveToProjectDialog";
export { NoteDebugView, type NoteDebugViewProps } from "./NoteDebugView";
export { ReminderDialog, type ReminderDialogProps } from "./ReminderDialog";
export { reminderPresetOptions, type ReminderPresetOption } from "./reminderPresets";
export { toPngBlob, copyImageToClipboard } from "./pngBlob";
export { RemindersPanel, RemindersFeedPanel, remindersFeedFilter } from "./RemindersPanel";
export { TagOverlay, TagFeedPanel } from "./TagOverlay";
export { PanelCardContext, type PanelCardProps, type PanelCardRenderer } from "./panelCard";
