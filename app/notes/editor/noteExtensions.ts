// The extension list of the note editor, in its fixed order. The node and mark names are the
// element and attribute names of the stored note documents.
import type { AnyExtension } from "@tiptap/core";
import Blockquote from "@tiptap/extension-blockquote";
import Bold from "@tiptap/extension-bold";
import Code from "@tiptap/extension-code";
import CodeBlock from "@tiptap/extension-code-block";
import Collaboration from "@tiptap/extension-collaboration";
import Document from "@tiptap/extension-document";
import HardBreak from "@tiptap/extension-hard-break";
import Heading from "@tiptap/extension-heading";
import HorizontalRule from "@tiptap/extension-horizontal-rule";
import Italic from "@tiptap/extension-italic";
import { BulletList, ListItem, ListKeymap, OrderedList } from "@tiptap/extension-list";
import Paragraph from "@tiptap/extension-paragraph";
import Strike from "@tiptap/extension-strike";
import Text from "@tiptap/extension-text";
import Underline from "@tiptap/extension-underline";
import { Dropcursor, Gapcursor, Placeholder, TrailingNode } from "@tiptap/extensions";
import type * as Y from "yjs";
import { createLinkExtension } from "./linkExtension";
import { TagNode } from "./tagNode";

// Shift-Enter alone: Ctrl/Cmd+Enter belongs to the element around the editor (send, save).
const ShiftEnterHardBreak = HardBreak.extend({
  addKeyboardShortcuts() {
    return { "Shift-Enter": () => this.editor.commands.setHardBreak() };
  },
});

export interface NoteExtensionOptions {
  fragment: Y.XmlFragment;
  placeholder?: string;
  extraExtensions?: readonly AnyExtension[];
  /** The tag node; the one with the tag suggestion replaces the plain node. */
  tagNode?: AnyExtension;
}

export function noteEditorExtensions(options: NoteExtensionOptions): AnyExtension[] {
  const extensions: AnyExtension[] = [
    Document,
    Paragraph,
    Text,
    Bold,
    Italic,
    Strike,
    Code,
    Underline,
    Heading,
    Blockquote,
    CodeBlock,
    BulletList,
    OrderedList,
    ListItem,
    ListKeymap,
    HorizontalRule,
    ShiftEnterHardBreak,
    createLinkExtension(),
    Dropcursor,
    Gapcursor,
    TrailingNode,
    // No provider: the document is local, sync happens elsewhere. Its undo is the CRDT's.
    Collaboration.configure({ fragment: options.fragment }),
    options.tagNode ?? TagNode,
  ];
  if (options.placeholder) {
    extensions.push(Placeholder.configure({ placeholder: options.placeholder }));
  }
  extensions.push(...(options.extraExtensions ?? []));
  return extensions;
}
