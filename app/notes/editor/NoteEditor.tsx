// notes/editor/: the rich-text editor of a note and what it carries: the extension list, links,
// the tag node with its suggestion popup and rows, the formatting toolbar and the fading scroll
// box the toolbar and the composer scroll in.

// One rich-text editor bound live to a note document's `content` fragment: every keystroke is a
// CRDT change and undo works on the CRDT's history. The host keeps the fragment, placeholder and
// extra extensions for the editor's life; a new fragment means a new NoteEditor.
import type { AnyExtension, Editor } from "@tiptap/core";
import { EditorContent, useEditor } from "@tiptap/react";
import { useContext, useEffect, useMemo, useRef } from "react";
import type * as Y from "yjs";
import { noteEditorExtensions } from "./noteExtensions";
import { createTagNode } from "./tagSuggestion";
import { TagsRepoContext } from "./tagsRepoContext";
import "./noteEditor.css";

export interface NoteEditorProps {
  fragment: Y.XmlFragment;
  /** "compose-editor" in the composer, "inline-editor" in a card. */
  className: string;
  placeholder?: string;
  autofocus?: boolean;
  onBlur?: () => void;
  onEditor?: (editor: Editor) => void;
  extraExtensions?: readonly AnyExtension[];
}

export function NoteEditor({
  fragment,
  className,
  placeholder,
  autofocus,
  onBlur,
  onEditor,
  extraExtensions,
}: NoteEditorProps) {
  // The latest handlers, read when the editor calls them; the editor itself is made once.
  const handlers = useRef({ onBlur, onEditor });
  useEffect(() => {
    handlers.current = { onBlur, onEditor };
  });
  const getTagsRepo = useContext(TagsRepoContext);
  // The host keeps the placeholder and the extra extensions for the editor's life.
  const extensions = useMemo(
    () =>
      noteEditorExtensions({ fragment, placeholder, extraExtensions, tagNode: createTagNode(getTagsRepo) }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [fragment],
  );
  const editor = useEditor(
    {
      extensions,
      // The page admits no style elements: the editor's base rules are in the style sheet.
      injectCSS: false,
      onBlur: () => handlers.current.onBlur?.(),
    },
    [fragment],
  );
  useEffect(() => {
    if (autofocus) editor.commands.focus("start", { scrollIntoView: false });
    handlers.current.onEditor?.(editor);
    // Once per editor: autofocus applies when it appears.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editor]);
  return <EditorContent editor={editor} className={className} />;
}
