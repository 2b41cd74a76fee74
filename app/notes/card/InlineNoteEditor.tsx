// A note card's edit mode: the note's document with its stored draft merged in, the toolbar, the
// editor, Cancel and Save. Every change is kept as the note's draft, so an edit that is left
// unsaved comes back the next time the note is edited.
import type { Editor } from "@tiptap/core";
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";
import * as Y from "yjs";
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import type { NoteRow } from "../../db/rows";
import { flushDraft, readDraft, scheduleDraftSave } from "../../stores/files/draftAutosave";
import { Button } from "../../ui/Button";
import { EditorToolbar } from "../editor/EditorToolbar";
import { NoteEditor } from "../editor/NoteEditor";
import { tagSuggestionKey } from "../editor/tagSuggestion";
import "./inlineEditor.css";

export interface InlineNoteEditorProps {
  note: Pick<NoteRow, "id">;
  /** The note's stored document (a feed's row carries none); none when the note is gone. */
  readDocument: (noteId: string) => Promise<Uint8Array | undefined>;
  /** The note's stored HTML, shown until the draft is read. */
  placeholderHtml?: string | null;
  onSave: (document: Y.Doc) => void | Promise<void>;
  onCancel: () => void;
}

/** The note's document with its draft merged in; null while the two are read. */
function useEditedDocument(
  note: InlineNoteEditorProps["note"],
  readDocument: InlineNoteEditorProps["readDocument"],
): Y.Doc | null {
  const [document, setDocument] = useState<Y.Doc | null>(null);
  useEffect(() => {
    let live = true;
    let made: Y.Doc | null = null;
    const keepDraft = () => {
      if (made) scheduleDraftSave(note.id, Y.encodeStateAsUpdate(made));
    };
    void (async () => {
      const [stored, draft] = await Promise.all([
        readDocument(note.id).catch((err: unknown) => {
          void logger.error(`read document failed for ${note.id}: ${errorMessage(err)}`);
          return undefined;
        }),
        readDraft(note.id).catch((err: unknown) => {
          void logger.error(`read draft failed for ${note.id}: ${errorMessage(err)}`);
          return null;
        }),
      ]);
      if (!live) return;
      made = new Y.Doc();
      if (stored) Y.applyUpdate(made, stored);
      if (draft) Y.applyUpdate(made, draft);
      made.on("update", keepDraft);
      setDocument(made);
    })();
    return () => {
      live = false;
      made?.off("update", keepDraft);
      void flushDraft(note.id);
      made?.destroy();
    };
    // One document per edit of one note: a newer stored row is taken in on Save.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [note.id]);
  return document;
}

export function InlineNoteEditor({
  note,
  readDocument,
  placeholderHtml,
  onSave,
  onCancel,
}: InlineNoteEditorProps) {
  const { t } = useTranslation();
  const document = useEditedDocument(note, readDocument);
  const [editor, setEditor] = useState<Editor | null>(null);
  const block = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!editor) return;
    const frame = requestAnimationFrame(() => block.current?.scrollIntoView({ block: "nearest" }));
    return () => cancelAnimationFrame(frame);
  }, [editor]);

  const save = () => {
    if (document) void onSave(document);
  };
  // Whether the tag popup was open when Escape went down: the editor marks every Escape handled,
  // so only the popup's state, read before the editor sees the key, tells whose Escape it was.
  const popupEscape = useRef(false);
  const onKeyDownCapture = (event: KeyboardEvent) => {
    if (event.key === "Escape")
      popupEscape.current = editor ? tagSuggestionKey.getState(editor.state)?.active === true : false;
  };
  const onKeyDown = (event: KeyboardEvent) => {
    // An Escape the tag popup took only closes the popup.
    if (event.key === "Escape" && !popupEscape.current) {
      event.preventDefault();
      onCancel();
    } else if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      save();
    }
  };

  return (
    <div ref={block} className="inline-note-editor" onKeyDownCapture={onKeyDownCapture} onKeyDown={onKeyDown}>
      {document ? (
        <>
          {editor && <EditorToolbar editor={editor} />}
          <NoteEditor
            fragment={document.getXmlFragment("content")}
            className="inline-editor"
            autofocus
            onEditor={setEditor}
          />
        </>
      ) : placeholderHtml ? (
        // The HTML the notes repository rendered from the document with the page's own converter.
        <div className="note-content" dangerouslySetInnerHTML={{ __html: placeholderHtml }} />
      ) : (
        <div className="note-content">
          <p> </p>
        </div>
      )}
      <div className="inline-note-editor-actions">
        <Button onClick={onCancel}>{t("common.cancel")}</Button>
        <Button variant="active" disabled={!document} onClick={save}>
          {t("common.save")}
        </Button>
      </div>
    </div>
  );
}
