// The tag node: a `mention` atom holding the tag as typed (`text`), its indicator "#" and the tag in
// lower case (`tag`). Stored, parsed and rendered as a `mention` element with the text as content,
// so every document another device or the converters wrote loads. The suggestion that creates
// tags is added by the tag field on top of this node; the node itself offers none.
import { mergeAttributes } from "@tiptap/core";
import Mention from "@tiptap/extension-mention";

function attribute(name: string, fallback: string | null = null) {
  return {
    default: fallback,
    parseHTML: (element: HTMLElement) => element.getAttribute(name) ?? fallback,
    renderHTML: (attrs: Record<string, unknown>) => {
      const value = attrs[name];
      return value === null || value === undefined ? {} : { [name]: String(value) };
    },
  };
}

export const TagNode = Mention.extend({
  addOptions() {
    // The framework's own Backspace puts the trigger back in the tag's place; a tag goes whole.
    return { ...this.parent!(), deleteTriggerWithBackspace: true };
  },
  addAttributes() {
    return {
      text: attribute("text"),
      indicator: attribute("indicator", "#"),
      tag: attribute("tag"),
    };
  },
  parseHTML() {
    return [{ tag: "mention" }];
  },
  renderHTML({ node, HTMLAttributes }) {
    return [
      "mention",
      mergeAttributes(this.options.HTMLAttributes, HTMLAttributes),
      String(node.attrs.text ?? ""),
    ];
  },
  renderText({ node }) {
    return `${String(node.attrs.indicator ?? "#")}${String(node.attrs.text ?? "")}`;
  },
  addProseMirrorPlugins() {
    return [];
  },
});
