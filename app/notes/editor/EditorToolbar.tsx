// The formatting toolbar: one button per toolbar entry in a sideways scroller, its active and
// blocked states recomputed on every editor transaction. Before its editor exists it shows the
// states of an empty document's, and a press makes the editor first.
import type { Editor } from "@tiptap/core";
import { useEditorState } from "@tiptap/react";
import { editorToolbarItems } from "./editorToolbarItems";
import { FadeScrollContainer } from "./FadeScrollContainer";
import { ToolbarButton } from "./ToolbarButton";
import "./toolbar.css";

/** What an empty document's toolbar shows: nothing active, every entry enabled. */
export const emptyDocumentToolbarStates: readonly { active: boolean; enabled: boolean }[] =
  editorToolbarItems.map(() => ({ active: false, enabled: true }));

export interface EditorToolbarProps {
  /** Null until the editor is made. */
  editor: Editor | null;
  /** A press while there is no editor: makes it and runs the press on it. */
  onPressBeforeEditor?: (press: (editor: Editor) => void) => void;
}

export function EditorToolbar({ editor, onPressBeforeEditor }: EditorToolbarProps) {
  const states = useEditorState({
    editor,
    selector: ({ editor: current }) =>
      current === null
        ? emptyDocumentToolbarStates
        : editorToolbarItems.map((item) => ({
            active: item.isActive(current),
            enabled: item.canRun(current),
          })),
  });
  return (
    <FadeScrollContainer>
      <div className="editor-toolbar no-select" role="toolbar">
        {editorToolbarItems.map((item, i) => (
          <ToolbarButton
            key={item.label}
            Icon={item.Icon}
            label={item.label}
            active={states?.[i]?.active ?? false}
            blocked={!(states?.[i]?.enabled ?? false)}
            onPress={() => (editor === null ? onPressBeforeEditor?.(item.run) : item.run(editor))}
          />
        ))}
      </div>
    </FadeScrollContainer>
  );
}
