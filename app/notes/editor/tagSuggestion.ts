// The tag node with its suggestion: "#" opens the popup of the notebook's tags, and picking a row
// puts the tag in place of the typed run. The repository is asked for at every query, so the
// node follows whichever account is open.
import type { Editor, Range } from "@tiptap/core";
import { PluginKey } from "@tiptap/pm/state";
import { Suggestion } from "@tiptap/suggestion";
import { findTagMatch } from "./tagMatch";
import { tagPopupRenderer, type TagPick } from "./tagPopup";
import { TagNode } from "./tagNode";
import { tagSuggestionRows, type TagLister, type TagSuggestion } from "./tagSuggestionRows";

export const tagSuggestionKey = new PluginKey("tagSuggestion");

/** Replaces the run with the tag and one plain space, the editor keeping its focus. */
export function insertTag(editor: Editor, range: Range, tag: string): void {
  editor
    .chain()
    .focus()
    .insertContentAt(range, [
      { type: "mention", attrs: { text: tag, indicator: "#", tag: tag.toLowerCase() } },
      { type: "text", text: " " },
    ])
    .run();
}

export function createTagNode(getTagsRepo: () => TagLister) {
  return TagNode.extend({
    addProseMirrorPlugins() {
      return [
        Suggestion<TagSuggestion, TagPick>({
          editor: this.editor,
          pluginKey: tagSuggestionKey,
          char: "#",
          allowSpaces: true,
          findSuggestionMatch: findTagMatch,
          items: ({ query }) => tagSuggestionRows(getTagsRepo(), query),
          command: ({ editor, range, props }) => insertTag(editor, range, props.id),
          render: tagPopupRenderer,
        }),
      ];
    },
  });
}
