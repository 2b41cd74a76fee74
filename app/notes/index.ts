export { NoteEditor, type NoteEditorProps } from "./editor/NoteEditor";
export { noteEditorExtensions, type NoteExtensionOptions } from "./editor/noteExtensions";
export { TagNode } from "./editor/tagNode";
export { createLinkExtension } from "./editor/linkExtension";
export { linkHrefFromText, syncLinkHrefToText } from "./editor/linkHref";
export { editorToolbarItems, type EditorToolbarItem } from "./editor/editorToolbarItems";
export { EditorToolbar } from "./editor/EditorToolbar";
export { ToolbarButton, type ToolbarButtonProps } from "./editor/ToolbarButton";
export {
  FadeScrollContainer,
  FadeScrollEdge,
  type FadeScrollContainerProps,
} from "./editor/FadeScrollContainer";
export { createTagNode, insertTag } from "./editor/tagSuggestion";
export { findTagMatch, findTagRun } from "./editor/tagMatch";
export { tagSuggestionRows, type TagSuggestion, type TagLister } from "./editor/tagSuggestionRows";
export { MentionList, type MentionListHandle, type MentionListProps } from "./editor/MentionList";
export { tagPopupPlacement } from "./editor/tagPopup";
export { TagsRepoContext } from "./editor/tagsRepoContext";
export { InlineNoteEditor, type InlineNoteEditorProps } from "./card/InlineNoteEditor";
export {
  inlineEditActions,
  sessionInlineEditActions,
  type InlineEditActions,
  type InlineEditDeps,
} from "./card/inlineEditActions";
export type { NoteFeedView, JumpFlag } from "./feed/noteFeedView";
export { useNoteFeed, type NoteFeedSource } from "./feed/useNoteFeed";
export {
  useFeedScroller,
  unloadedRowHeight,
  type FeedScroller,
  type FeedScrollerOptions,
} from "./feed/useFeedScroller";
export { FeedList, type FeedListProps } from "./feed/FeedList";
export { ScrollToBottomButton, type ScrollToBottomButtonProps } from "./feed/ScrollToBottomButton";
export { Composer, type ComposerProps } from "./composer/Composer";
export { ComposeBox, type ComposeBoxProps, type ComposeProject } from "./composer/ComposeBox";
export {
  composeSubmit,
  useComposeSubmit,
  type ComposeSubmit,
  type ComposeSubmitTarget,
} from "./composer/composeSubmit";
export { UiStoreContext } from "./composer/uiStoreContext";
export { imagePaste, type ImagePasteOptions } from "./composer/imagePaste";
export {
  measureImage,
  pickImageAttachments,
  readPastedImages,
  type ImageSize,
} from "./composer/imageAttachments";
export { NoteCard, type NoteCardProps } from "./card/NoteCard";
export { attachmentUrlCache, type AttachmentTile } from "./card/attachmentTiles";
export { goToNote } from "./goToNote";
export {
  NoteServicesContext,
  sessionNoteServices,
  useNoteServices,
  tagFeedName,
  type NoteServices,
  type NoteViewsNotesStore,
} from "./noteServices";
export {
  AttachmentViewer,
  type AttachmentViewerProps,
  type ViewerAttachment,
} from "./viewer/AttachmentViewer";
export { MoveToProjectDialog, type MoveToProjectDialogProps } from "./dialogs/MoveToProjectDialog";
export { NoteDebugView, type NoteDebugViewProps } from "./dialogs/NoteDebugView";
export { ReminderDialog, type ReminderDialogProps } from "./dialogs/ReminderDialog";
export { reminderPresetOptions, type ReminderPresetOption } from "./dialogs/reminderPresets";
export { toPngBlob, copyImageToClipboard } from "./viewer/pngBlob";
export { RemindersPanel, RemindersFeedPanel, remindersFeedFilter } from "./panels/RemindersPanel";
export { TagOverlay, TagFeedPanel } from "./panels/TagOverlay";
export { PanelCardContext, type PanelCardProps, type PanelCardRenderer } from "./panels/panelCard";
