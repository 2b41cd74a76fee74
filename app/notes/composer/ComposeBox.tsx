// The composer proper: chips for the note's project, thumbnails of the images to attach, and the
// bordered box with the toolbar, the editor on the window's compose draft, attach and send. The
// draft and its images stay until the note has been created: a failed send keeps them all. In the
// window's first screen an empty draft's editor is made once that screen is up (making it is a
// good part of the screen's first frame): a stand-in of the same look shows until then, and the
// first key or press on the box makes it at once.
import type { Editor } from "@tiptap/core";
import { useEditorState } from "@tiptap/react";
import { Paperclip } from "lucide-react";
import { type KeyboardEvent, useContext, useEffect, useMemo } from "react";
import { flushSync } from "react-dom";
import { useTranslation } from "react-i18next";
import * as Y from "yjs";
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import { composeDraftTarget } from "../../db/draftsRepository";
import { htmlToDoc } from "../../docs/htmlToDoc";
import { useScopedStore, useStoreValue } from "../../state/corvel-react";
import type { ComposeAttachment } from "../../stores/files/composeAttachment";
import { clearDraft, flushDraft, scheduleDraftSave } from "../../stores/files/draftAutosave";
import { afterFirstScreen, firstScreenPending } from "../../stores/session/firstScreen";
import type { NewNoteAttachment } from "../../stores/notes/notesStoreTypes";
import { Button } from "../../ui/Button";
import { ImageTiles } from "../../ui/ImageTiles";
import { ColorDot } from "../../ui/markers";
import { TextArrow } from "../../ui/TextArrow";
import { ComposeEditorStandIn, type MakeEditor } from "./ComposeEditorStandIn";
import type { ComposeSubmit } from "./composeSubmit";
import { createComposeBoxState, type ComposeBoxState } from "./composerState";
import { EditorToolbar } from "../editor/EditorToolbar";
import { FadeScrollContainer } from "../editor/FadeScrollContainer";
import { pickImageAttachments } from "./imageAttachments";
import { imagePaste } from "./imagePaste";
import { NoteEditor } from "../editor/NoteEditor";
import { UiStoreContext } from "./uiStoreContext";
import "./composer.css";

const thumbnailSize = 80;

/** A project the composer offers as a target. */
export interface ComposeProject {
  id: string;
  name: string;
  color: string;
}

export interface ComposeBoxProps {
  onSubmit: ComposeSubmit;
  disabled?: boolean;
  /** The active projects in the user's order. */
  projects: readonly ComposeProject[];
  showProjectSelector: boolean;
  /** Null: the personal notes. */
  composeProjectId: string | null;
  setComposeProjectId: (id: string | null) => void;
  /** After a send whose note was stored, once the draft has been reset. */
  onSent?: () => void;
}

function newNoteAttachment(a: ComposeAttachment): NewNoteAttachment {
  const made: NewNoteAttachment = { data: a.data, mimeType: a.mimeType, filename: a.name };
  if (a.width !== undefined && a.height !== undefined) {
    made.width = a.width;
    made.height = a.height;
  }
  return made;
}

function ProjectChips({
  projects,
  composeProjectId,
  setComposeProjectId,
}: Pick<ComposeBoxProps, "projects" | "composeProjectId" | "setComposeProjectId">) {
  const { t } = useTranslation();
  const chip = (id: string | null, label: string, color?: string) => (
    <button
      key={id ?? ""}
      type="button"
      className="compose-chip ui-body-3"
      aria-pressed={composeProjectId === id}
      onClick={() => setComposeProjectId(id)}
    >
      {color !== undefined && <ColorDot size="sm" style={{ background: color }} />}
      {label}
    </button>
  );
  return (
    <FadeScrollContainer>
      <div className="compose-chips">
        {chip(null, t("projects.personal"))}
        {projects.map((p) => chip(p.id, p.name, p.color))}
      </div>
    </FadeScrollContainer>
  );
}

/** Keeps the draft while there is text and drops it once the text is gone; writes it on unmount. */
function useComposeDraftSaving(editor: Editor | null, draftDoc: () => Y.Doc): void {
  useEffect(() => {
    if (!editor) return;
    const onUpdate = () => {
      if (editor.isEmpty) void clearDraft(composeDraftTarget);
      else scheduleDraftSave(composeDraftTarget, Y.encodeStateAsUpdate(draftDoc()));
    };
    editor.on("update", onUpdate);
    return () => {
      editor.off("update", onUpdate);
    };
  }, [editor, draftDoc]);
  useEffect(() => () => void flushDraft(composeDraftTarget), []);
}

/** The stand-in's element while it shows: the made editor takes the focus if it or nothing has it. */
function focusStaysHere(): boolean {
  const active = document.activeElement;
  return active === null || active === document.body || active.closest(".compose-editor") !== null;
}

/** Makes the box's editor once the first screen is up, or at once when asked (see `MakeEditor`). */
function useEditorMaking(box: ComposeBoxState): MakeEditor {
  const later = useStoreValue(box, "editorLater");
  const make = useMemo<MakeEditor>(
    () => (pass) => {
      if (box.get("editorLater")) flushSync(() => box.operations.makeEditor(focusStaysHere()));
      const editor = box.get("editor");
      if (editor && pass) pass(editor);
    },
    [box],
  );
  useEffect(() => {
    if (!later) return;
    let live = true;
    void afterFirstScreen().then(() => {
      if (live) box.operations.makeEditor(focusStaysHere());
    });
    return () => {
      live = false;
    };
  }, [box, later]);
  return make;
}

export function ComposeBox({
  onSubmit,
  disabled = false,
  projects,
  showProjectSelector,
  composeProjectId,
  setComposeProjectId,
  onSent,
}: ComposeBoxProps) {
  const { t } = useTranslation();
  const ui = useContext(UiStoreContext)();
  const draft = useStoreValue(ui, "composeDraft");
  const attachments = useStoreValue(ui, "composeAttachments");
  const box = useScopedStore(
    () =>
      createComposeBoxState({
        editorLater:
          firstScreenPending() && ui.get("composeDraft").ydoc.getXmlFragment("content").length === 0,
      }),
    [],
  );
  const editor = useStoreValue(box, "editor");
  const editorLater = useStoreValue(box, "editorLater");
  const editorFocus = useStoreValue(box, "editorFocus");
  const makeEditor = useEditorMaking(box);
  const sending = useStoreValue(box, "sending");
  const empty = useEditorState({ editor, selector: ({ editor: e }) => e?.isEmpty ?? true });
  // Images whose reading ends while a send runs (pasted or picked just before it) go into the
  // draft that follows: the new one, or this one after a failure.
  const addImages = useMemo(
    () => (list: ComposeAttachment[]) => {
      const late = box.get("lateImages");
      if (late) box.operations.setLateImages([...late, ...list]);
      else ui.operations.addComposeAttachments(list);
    },
    [ui, box],
  );
  const extensions = useMemo(() => [imagePaste.configure({ onImagePaste: addImages })], [addImages]);
  const draftDoc = useMemo(() => () => ui.get("composeDraft").ydoc, [ui]);
  useComposeDraftSaving(editor, draftDoc);

  const canSend = !disabled && !sending && editor !== null && !empty;

  const send = async () => {
    // Read live: a second press may come before the first one's render.
    if (!canSend || editor === null || editor.isEmpty || box.get("sending")) return;
    box.operations.setSending(true);
    // The text is read-only while it is sent: the reset after the send would drop what was typed.
    editor.setEditable(false, false);
    box.operations.setLateImages([]);
    const takeLateImages = () => {
      const late = box.get("lateImages") ?? [];
      box.operations.setLateImages(null);
      if (late.length > 0) ui.operations.addComposeAttachments([...late]);
    };
    try {
      const list = ui.get("composeAttachments").map(newNoteAttachment);
      await onSubmit(htmlToDoc(editor.getHTML()), list, composeProjectId);
    } catch (err) {
      void logger.error(`Couldn't create the note: ${errorMessage(err)}`);
      if (!editor.isDestroyed) editor.setEditable(true, false);
      takeLateImages();
      box.operations.setSending(false);
      return;
    }
    void clearDraft(composeDraftTarget);
    ui.operations.resetComposeDraft();
    takeLateImages();
    box.operations.setSending(false);
    onSent?.();
  };

  const attach = async () => {
    try {
      const list = await pickImageAttachments();
      if (list.length > 0) addImages(list);
    } catch (err) {
      void logger.error(`Couldn't add the picked images: ${errorMessage(err)}`);
    }
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Enter" || !(event.ctrlKey || event.metaKey)) return;
    event.preventDefault();
    void send();
  };

  return (
    <div className="composer">
      {showProjectSelector && (
        <ProjectChips
          projects={projects}
          composeProjectId={composeProjectId}
          setComposeProjectId={setComposeProjectId}
        />
      )}
      {attachments.length > 0 && (
        <ImageTiles
          tiles={attachments.map((a) => ({ url: a.previewUrl, alt: a.name }))}
          size={thumbnailSize}
          removeLabel={t("notes.compose.removeImage")}
          onRemove={(i) => ui.operations.removeComposeAttachment(i)}
        />
      )}
      <div className="compose-box" onKeyDown={onKeyDown}>
        <EditorToolbar editor={editor} onPressBeforeEditor={makeEditor} />
        <div className="compose-row">
          {editorLater ? (
            <ComposeEditorStandIn
              placeholder={t("notes.composePlaceholder")}
              autofocus
              makeEditor={makeEditor}
            />
          ) : (
            <NoteEditor
              key={draft.ydoc.guid}
              fragment={draft.ydoc.getXmlFragment("content")}
              className="compose-editor"
              placeholder={t("notes.composePlaceholder")}
              autofocus={editorFocus}
              onBlur={() => void flushDraft(composeDraftTarget)}
              onEditor={(e) => box.operations.setEditor(e)}
              extraExtensions={extensions}
            />
          )}
          <Button
            circular
            size={3}
            aria-label={t("notes.compose.attachImages")}
            disabled={disabled || sending}
            onClick={() => void attach()}
          >
            {/* A drawn paperclip: the emoji needs a colour emoji font, which many systems lack. */}
            <Paperclip size={16} aria-hidden />
          </Button>
          <Button
            circular
            size={3}
            variant="active"
            aria-label={t("notes.compose.send")}
            disabled={!canSend}
            onClick={() => void send()}
          >
            <TextArrow direction="up" size={16} />
          </Button>
        </div>
      </div>
    </div>
  );
}
