// The formatting toolbar's entries, in their order. Labels are English literals (also the tooltip
// and the accessible label). Every entry but "Mention" is enabled exactly when a dry run of its
// command succeeds on the current selection; every action keeps the editor focused.
import type { ChainedCommands, Editor } from "@tiptap/core";
import {
  Bold,
  Code,
  Hash,
  Heading1,
  Heading2,
  List,
  ListOrdered,
  type LucideIcon,
  Quote,
  SquareCode,
  Strikethrough,
  Italic,
} from "lucide-react";

export interface EditorToolbarItem {
  Icon: LucideIcon;
  label: string;
  isActive: (editor: Editor) => boolean;
  canRun: (editor: Editor) => boolean;
  run: (editor: Editor) => void;
}

type Command = (chain: ChainedCommands) => ChainedCommands;

function commandItem(
  Icon: LucideIcon,
  label: string,
  isActive: (editor: Editor) => boolean,
  command: Command,
): EditorToolbarItem {
  return {
    Icon,
    label,
    isActive,
    canRun: (editor) => command(editor.can().chain()).run(),
    run: (editor) => void command(editor.chain().focus()).run(),
  };
}

const activeWhen =
  (name: string, attrs?: Record<string, unknown>) =>
  (editor: Editor): boolean =>
    editor.isActive(name, attrs);

export const editorToolbarItems: readonly EditorToolbarItem[] = [
  {
    Icon: Hash,
    label: "Mention",
    isActive: activeWhen("mention"),
    // The typed "#" opens the tag suggestion.
    canRun: () => true,
    run: (editor) => void editor.chain().focus().insertContent("#").run(),
  },
  commandItem(Bold, "Bold", activeWhen("bold"), (c) => c.toggleBold()),
  commandItem(Italic, "Italic", activeWhen("italic"), (c) => c.toggleItalic()),
  commandItem(Strikethrough, "Strikethrough", activeWhen("strike"), (c) => c.toggleStrike()),
  commandItem(Code, "Inline code", activeWhen("code"), (c) => c.toggleCode()),
  commandItem(Heading1, "Heading 1", activeWhen("heading", { level: 1 }), (c) =>
    c.toggleHeading({ level: 1 }),
  ),
  commandItem(Heading2, "Heading 2", activeWhen("heading", { level: 2 }), (c) =>
    c.toggleHeading({ level: 2 }),
  ),
  commandItem(List, "Bulleted list", activeWhen("bulletList"), (c) => c.toggleBulletList()),
  commandItem(ListOrdered, "Numbered list", activeWhen("orderedList"), (c) => c.toggleOrderedList()),
  commandItem(Quote, "Quote", activeWhen("blockquote"), (c) => c.toggleBlockquote()),
  commandItem(SquareCode, "Code block", activeWhen("codeBlock"), (c) => c.toggleCodeBlock()),
];
