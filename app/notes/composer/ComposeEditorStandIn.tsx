// The composer's editor until it is made: the element an empty editor shows (its placeholder text
// and, focused, its caret), so that the window's first frame need not wait for the editor. The first
// key, press or drag on it makes the editor on the spot, with the focus: the engine sends the key
// on to the element focused once its keydown has been handled, so what is typed lands in the
// editor.
import type { Editor } from "@tiptap/core";
import { useEffect, useRef } from "react";

/** Makes the editor now (when it is not there yet), then runs `pass` on it. */
export type MakeEditor = (pass?: (editor: Editor) => void) => void;

export interface ComposeEditorStandInProps {
  placeholder: string;
  autofocus: boolean;
  makeEditor: MakeEditor;
}

export function ComposeEditorStandIn({ placeholder, autofocus, makeEditor }: ComposeEditorStandInProps) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const element = ref.current;
    if (!element) return;
    if (autofocus) element.focus({ preventScroll: true });
    // Text that still arrives here (the focus could not move on) is written into the editor.
    const onBeforeInput = (event: InputEvent) => {
      event.preventDefault();
      const text = event.inputType === "insertText" ? event.data : null;
      makeEditor((editor) => {
        if (text) editor.commands.insertContent(text);
      });
    };
    element.addEventListener("beforeinput", onBeforeInput);
    return () => element.removeEventListener("beforeinput", onBeforeInput);
    // Once: the stand-in only ever leaves.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return (
    <div className="compose-editor">
      <div
        ref={ref}
        contentEditable
        suppressContentEditableWarning
        role="textbox"
        translate="no"
        className="tiptap ProseMirror"
        tabIndex={0}
        onKeyDown={() => makeEditor()}
        onMouseDown={() => makeEditor()}
        onDragEnter={() => makeEditor()}
        onPaste={(event) => {
          // The editor reads the same clipboard when the paste is sent on to it.
          event.preventDefault();
          const init = { clipboardData: event.clipboardData, bubbles: true, cancelable: true };
          makeEditor((editor) => void editor.view.dom.dispatchEvent(new ClipboardEvent("paste", init)));
        }}
      >
        <p data-placeholder={placeholder} className="is-empty is-editor-empty">
          <br className="ProseMirror-trailingBreak" />
        </p>
      </div>
    </div>
  );
}
