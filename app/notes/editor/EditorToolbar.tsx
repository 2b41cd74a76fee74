// The formatting toolbar: one button per toolbar entry in a sideways scroller, its active and
// blocked states recomputed on every editor transaction.
import type { Editor } from "@tiptap/core";
import { useEditorState } from "@tiptap/react";
import { editorToolbarItems } from "./editorToolbarItems";
import { FadeScrollContainer } from "./FadeScrollContainer";
import { ToolbarButton } from "./ToolbarButton";
import "./toolbar.css";

export function EditorToolbar({ editor }: { editor: Editor }) {
  const states = useEditorState({
    editor,
    selector: ({ editor: current }) =>
      editorToolbarItems.map((item) => ({ active: item.isActive(current), enabled: item.canRun(current) })),
  });
  return (
    <FadeScrollContainer>
      <div className="editor-toolbar no-select" role="toolbar">
        {editorToolbarItems.map((item, i) => (
          <ToolbarButton
            key={item.label}
            Icon={item.Icon}
            label={item.label}
            active={states[i]?.active ?? false}
            blocked={!(states[i]?.enabled ?? false)}
            onPress={() => item.run(editor)}
          />
        ))}
      </div>
    </FadeScrollContainer>
  );
}
