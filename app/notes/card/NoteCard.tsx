// notes/card/: one note as the lists show it: the card, its frame, menu, badges, task strip,
// content clicks, image tiles, unsynced dot and the inline editor with its save and cancel.

// One note wherever notes are listed: its stored HTML with clickable tags and links, the task
// strip, the badges, the unsynced dot, the images as tiles, the collapse of tall notes, the menu
// and the inline edit mode. Its changes go through the notes and UI stores; an image's delete
// marks the attachment row itself and asks the sync engine to push.
import { Ellipsis } from "lucide-react";
import { memo, type MouseEvent, useCallback, useEffect } from "react";
import { useTranslation } from "react-i18next";
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import type { FeedNoteRow } from "../../db/rows";
import { useScopedStore, useStoreValue } from "../../state/corvel-react";
import { useOp } from "../../state/tarnlet-react";
import { useGuideNoteJustAdded } from "../../stores/features/guideJustAdded";
import { selectProject } from "../../stores/features/projectsOps";
import { Button } from "../../ui/Button";
import { ConfirmDialog } from "../../ui/ConfirmDialog";
import { AttachmentTiles } from "./AttachmentTiles";
import { CheckboxSidebar } from "./CheckboxSidebar";
import { InlineNoteEditor } from "./InlineNoteEditor";
import { NoteBadges } from "./NoteBadges";
import { tagFeedName, useNoteServices } from "../noteServices";
import { createNoteCardState, type NoteCardState, type NoteCardStateStore } from "./noteCardState";
import { AttachmentViewer } from "../viewer/AttachmentViewer";
import { MoveToProjectDialog } from "../dialogs/MoveToProjectDialog";
import { StoredNoteDebugView } from "../dialogs/NoteDebugView";
import { ReminderDialog } from "../dialogs/ReminderDialog";
import { NoteCardFrame } from "./NoteCardFrame";
import { NoteCardMenu } from "./NoteCardMenu";
import { NoteContentArea, surelyShort } from "./NoteContentArea";
import { noteMenuWidth } from "./noteMenuPlacement";
import { taskStripPress, taskStripState } from "./taskStrip";
import { UnsyncedDot } from "./UnsyncedDot";
import { deleteAttachment, useAttachmentTiles } from "./useAttachmentTiles";
import "./noteCard.css";

export interface NoteCardProps {
  note: FeedNoteRow;
  /** The note is the landing point of a jump. */
  highlight: boolean;
  /** Given, with `projectColor`, only when the project pill is to be shown. */
  projectName?: string;
  projectColor?: string;
  /** The note's project is archived: the task strip is frozen. */
  projectArchived: boolean;
  /** Shown when given. */
  ownerName?: string;
  /** The note's project is shared. */
  shared: boolean;
  /** Given by lists that can take the user to the note in the main feed. */
  onJumpToNote?: (noteId: string) => void;
  /** The card is in the Done tab. */
  doneList?: boolean;
}

/** Something is selected in the window, so a right-click keeps the system's menu. */
function textSelected(): boolean {
  const selection = window.getSelection();
  return selection !== null && !selection.isCollapsed && selection.toString() !== "";
}

function NoteCardView({
  note,
  highlight,
  projectName,
  projectColor,
  projectArchived,
  ownerName,
  shared,
  onJumpToNote,
  doneList = false,
}: NoteCardProps) {
  const { t } = useTranslation();
  const services = useNoteServices();
  const notesStore = services.notes();
  const ui = services.ui();
  const id = note.id;
  // A note that cannot be tall starts as measured, so its first measurement draws nothing again.
  const state = useScopedStore(() => createNoteCardState(surelyShort(note) ? { tall: false } : {}), [id]);
  const editing = useStoreValue(state, "editing");
  const dialog = useStoreValue(state, "dialog");
  const viewerIndex = useStoreValue(state, "viewerIndex");
  const menu = useStoreValue(state, "menu");
  const menuHeight = useStoreValue(state, "menuHeight");
  const tiles = useStoreValue(state, "tiles");
  const tall = useStoreValue(state, "tall");
  const localOnly = useStoreValue(notesStore, "isLocalOnly");
  const expanded = useStoreValue(
    ui,
    "expandedNoteIds",
    useCallback((ids: string[]) => ids.includes(id), [id]),
  );
  const debugVisible = useStoreValue(ui, "debugVisible");
  const arriving = useGuideNoteJustAdded(id);
  const runSelectProject = useOp(selectProject);

  useAttachmentTiles(note, state, services);
  // Whatever happened meanwhile, this card no longer edits its note once it goes or moves on.
  useEffect(() => () => void ui.operations.setNoteEditing({ id, editing: false }), [id, ui]);

  const strip = taskStripState(note, projectArchived);
  const openTask = note.is_task === 1 && note.is_done !== 1;
  const done = note.is_task === 1 && note.is_done === 1;
  const ops = notesStore.operations;

  const pressStrip = () => {
    const press = taskStripPress(strip, id, doneList);
    if (press?.operation === "toggleTask") void ops.toggleTask(press.args);
    else if (press?.operation === "toggleDone") void ops.toggleDone(press.args);
  };
  const pressProject = () => {
    runSelectProject(note.project_id);
    if (onJumpToNote) onJumpToNote(id);
    else void services.goToNote(id);
  };
  const onTag = (tag: string) => {
    void (async () => {
      try {
        await services
          .feeds()
          .require(tagFeedName)
          .operations.jumpTo({ noteId: id, filter: { tags: [tag.toLowerCase()] } }).promise;
      } catch {
        // The overlay opens all the same and loads the tag's notes itself.
      }
      ui.operations.closeReminders();
      ui.operations.openTagOverlay({ tag, jump: id });
    })();
  };
  const startEditing = () => {
    state.operations.setEditing(true);
    ui.operations.setNoteEditing({ id, editing: true });
  };
  const leaveEditing = () => state.operations.setEditing(false);
  const onContextMenu = (event: MouseEvent<HTMLDivElement>) => {
    // Right-clicks inside the card's dialogs reach here through the component tree.
    if (!event.currentTarget.contains(event.target as Node)) return;
    if (editing || textSelected()) return;
    event.preventDefault();
    state.operations.openMenu({ top: event.clientY, left: event.clientX });
  };
  const onActions = (event: MouseEvent<HTMLButtonElement>) => {
    event.stopPropagation();
    const box = event.currentTarget.getBoundingClientRect();
    state.operations.openMenu({ top: box.bottom, left: box.right - noteMenuWidth });
  };
  const closeMenu = useCallback(() => state.operations.closeMenu(), [state]);
  const closeDialog = useCallback(() => state.operations.setDialog(null), [state]);
  const closeViewer = useCallback(() => state.operations.setViewerIndex(null), [state]);

  const inlineEditor = editing ? (
    <InlineNoteEditor
      note={note}
      readDocument={(noteId) => services.notesRepo().getDocument(noteId)}
      placeholderHtml={note.html}
      onSave={(document) =>
        // A failed save stays in edit mode with the draft kept.
        services
          .inlineEdit()
          .save(id, document, leaveEditing)
          .catch((error: unknown) => void logger.error(`Failed to save note ${id}: ${errorMessage(error)}`))
      }
      onCancel={() => void services.inlineEdit().cancel(id, leaveEditing)}
    />
  ) : null;

  return (
    <NoteCardFrame
      highlight={highlight}
      arriving={arriving}
      openTask={openTask}
      data-note-id={id}
      onContextMenu={onContextMenu}
    >
      <NoteBadges
        note={note}
        projectName={projectName}
        projectColor={projectColor}
        ownerName={ownerName}
        shared={shared}
        onProjectPress={pressProject}
      />
      <UnsyncedDot dirty={note.dirty === 1} localOnly={localOnly} />
      <CheckboxSidebar state={strip} doneList={doneList} onPress={pressStrip} />
      <NoteContentArea
        html={note.html}
        done={done}
        openTask={openTask}
        editor={inlineEditor}
        expanded={expanded}
        tall={tall}
        onMeasured={state.operations.setTall}
        onToggleExpanded={() => ui.operations.setNoteExpanded({ id, expanded: !expanded })}
        onTag={onTag}
        openUrl={services.openUrl}
        tiles={
          <AttachmentTiles
            tiles={tiles}
            attachmentCount={note.attachment_count}
            localOnly={localOnly}
            onOpen={state.operations.setViewerIndex}
          />
        }
      />
      {!editing && (
        <Button
          size={1.5}
          variant="borderless"
          circular
          className="note-actions-button"
          aria-label={t("notes.noteActions")}
          icon={<Ellipsis size={14} />}
          onClick={onActions}
        />
      )}
      {done && <div className="note-done-layer" />}
      {menu && (
        <NoteCardMenu
          wanted={menu}
          height={menuHeight}
          onMeasured={state.operations.setMenuHeight}
          onClose={closeMenu}
          items={{
            onJumpToNote: onJumpToNote && (() => onJumpToNote(id)),
            onEdit: startEditing,
            onBumpToToday: () => void ops.bumpToToday(id),
            onSetReminder:
              note.reminder_at === null ? () => state.operations.setDialog("reminder") : undefined,
            onClearReminder: note.reminder_at !== null ? () => void ops.clearReminder(id) : undefined,
            archived: note.archived === 1,
            onToggleArchived: () => void ops.toggleArchived({ id, archived: note.archived !== 1 }),
            onMoveToProject: () => state.operations.setDialog("move"),
            onDebug: debugVisible ? () => state.operations.setDialog("debug") : undefined,
            onDelete: () => state.operations.setDialog("delete"),
          }}
        />
      )}
      <CardDialogs
        note={note}
        state={state}
        dialog={dialog}
        viewerIndex={viewerIndex}
        closeDialog={closeDialog}
        closeViewer={closeViewer}
      />
    </NoteCardFrame>
  );
}

function CardDialogs({
  note,
  state,
  dialog,
  viewerIndex,
  closeDialog,
  closeViewer,
}: {
  note: FeedNoteRow;
  state: NoteCardStateStore;
  dialog: NoteCardState["dialog"];
  viewerIndex: number | null;
  closeDialog: () => void;
  closeViewer: () => void;
}) {
  const { t } = useTranslation();
  const services = useNoteServices();
  const tiles = useStoreValue(state, "tiles");
  return (
    <>
      {viewerIndex !== null && tiles && tiles.length > 0 && (
        <AttachmentViewer
          attachments={tiles.map(({ id, url }) => ({ id, url }))}
          initialIndex={viewerIndex}
          onClose={closeViewer}
          onDelete={(attachmentId) => void deleteAttachment(attachmentId, state, services)}
        />
      )}
      {dialog === "delete" && (
        <ConfirmDialog
          title={t("notes.deleteTitle")}
          message={t("notes.deleteConfirm")}
          confirmLabel={t("common.delete")}
          onConfirm={() => {
            closeDialog();
            void services.notes().operations.deleteNote(note.id);
          }}
          onClose={closeDialog}
        />
      )}
      {dialog === "move" && <MoveToProjectDialog note={note} onClose={closeDialog} />}
      {dialog === "reminder" && <ReminderDialog noteId={note.id} onClose={closeDialog} />}
      {dialog === "debug" && (
        <StoredNoteDebugView noteId={note.id} contentHtml={note.html ?? ""} onClose={closeDialog} />
      )}
    </>
  );
}

export const NoteCard = memo(NoteCardView);
