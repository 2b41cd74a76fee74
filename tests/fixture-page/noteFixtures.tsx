// Fixtures of the note editor: both sizes with the toolbar, a note in every format, a link to
// click with the page's link listener installed, and the sideways scroller with chips.
import type { Editor } from "@tiptap/core";
import { type ReactNode, useEffect, useState } from "react";
import * as Y from "yjs";
import { installLinkClickListener } from "../../app/host/link-clicks";
import { EditorToolbar } from "../../app/notes/editor/EditorToolbar";
import { FadeScrollContainer } from "../../app/notes/editor/FadeScrollContainer";
import { NoteEditor } from "../../app/notes/editor/NoteEditor";
import { Text } from "../../app/ui/Text";

const everyFormat =
  "<h1>Weekend plan</h1><h2>Before <strong>Friday</strong></h2>" +
  "<p>Pack <strong>boots</strong>, <em>maps</em>, <s>tent</s> and <u>snacks</u>; " +
  "run <code>npm test</code> first.<br>Details: " +
  '<a href="https://example.com/trail">https://example.com/trail</a> ' +
  '<mention text="Travel" indicator="#" tag="travel">Travel</mention></p>' +
  "<ul><li><p>Buy fuel</p></li><li><p>Check the weather</p></li></ul>" +
  "<ol><li><p>Drive north</p></li><li><p>Camp by the lake</p></li></ol>" +
  "<blockquote><p>Leave no trace.</p></blockquote>" +
  "<pre><code>route = [lake, ridge, hut]\nstart 07:30</code></pre><hr><p>Back on Sunday.</p>";

function useFragment(): Y.XmlFragment {
  const [doc] = useState(() => new Y.Doc());
  useEffect(() => () => doc.destroy(), [doc]);
  return doc.getXmlFragment("content");
}

/** The position just inside the first text holding `words`, for showing a button state. */
function positionIn(editor: Editor, words: string): number | null {
  let found: number | null = null;
  editor.state.doc.descendants((node, pos) => {
    const at = node.isText ? node.text!.indexOf(words) : -1;
    if (found === null && at >= 0) found = pos + at + 1;
    return found === null;
  });
  return found;
}

function EditorBox({
  size,
  html,
  placeholder,
  caretIn,
}: {
  size: "compose-editor" | "inline-editor";
  html?: string;
  placeholder?: string;
  /** Text the caret is put into, so the toolbar shows its states there. */
  caretIn?: string;
}) {
  const fragment = useFragment();
  const [editor, setEditor] = useState<Editor | null>(null);
  const onEditor = (e: Editor) => {
    if (html) e.commands.setContent(html);
    const caret = caretIn ? positionIn(e, caretIn) : null;
    if (caret !== null) e.commands.setTextSelection(caret);
    setEditor(e);
  };
  return (
    <div
      style={{
        border: "1px solid var(--borderColor)",
        borderRadius: "var(--radius4)",
        background: "var(--background)",
        padding: size === "inline-editor" ? "var(--space3)" : 0,
        display: "flex",
        flexDirection: "column",
        gap: "var(--space2)",
      }}
    >
      {editor && <EditorToolbar editor={editor} />}
      <NoteEditor fragment={fragment} className={size} placeholder={placeholder} onEditor={onEditor} />
    </div>
  );
}

function Page({ children }: { children: ReactNode }) {
  return (
    <div
      className="ui-root"
      style={{ boxSizing: "border-box", minHeight: "100vh", padding: "var(--space4)" }}
    >
      <div style={{ display: "flex", flexDirection: "column", gap: "var(--space3)", maxWidth: 720 }}>
        {children}
      </div>
    </div>
  );
}

function Caption({ children }: { children: ReactNode }) {
  return (
    <Text size={2} color="color11" weight={600}>
      {children}
    </Text>
  );
}

/** The composer's size, empty with its placeholder, and a card's size holding a short note. */
export function NoteEditorFixture() {
  return (
    <Page>
      <Caption>Composer</Caption>
      <EditorBox size="compose-editor" placeholder="Write a note…" />
      <Caption>Card, editing</Caption>
      <EditorBox
        size="inline-editor"
        caretIn="plumber"
        html={
          '<p>Call the <strong>plumber</strong> about the <mention text="Home" indicator="#" tag="home">Home</mention> ' +
          "sink; a_very_long_word_that_must_wrap_inside_the_card_without_pushing_it_wider_than_the_screen</p>"
        }
      />
    </Page>
  );
}

/** A note holding every format and a tag chip, in the card's size. */
export function NoteFormatsFixture() {
  return (
    <Page>
      <EditorBox size="inline-editor" html={everyFormat} caretIn="ridge" />
    </Page>
  );
}

declare global {
  interface Window {
    /** The URLs the link listener would have handed to the system's opener. */
    __openedUrls?: string[];
  }
}

/** An editor holding a link, under the page's link listener with a recording opener. */
export function EditorLinkFixture() {
  useEffect(() => {
    window.__openedUrls = [];
    return installLinkClickListener(window, async (url) => void window.__openedUrls!.push(url));
  }, []);
  return (
    <Page>
      <EditorBox
        size="compose-editor"
        html='<p>Read <a href="https://example.com/a">https://example.com/a</a> later</p>'
      />
      <a href="https://example.com/outside" target="_blank" rel="noreferrer" data-testid="outside">
        outside link
      </a>
    </Page>
  );
}

declare global {
  interface Window {
    __chipClicks?: string[];
  }
}

/** The sideways scroller, narrow, over a row of chips that record their clicks. */
export function FadeScrollFixture() {
  const chips = [
    "Personal",
    "Work",
    "Travel",
    "Groceries",
    "Reading",
    "Garden",
    "Fitness",
    "Music",
    "Recipes",
    "Ideas",
  ];
  useEffect(() => {
    window.__chipClicks = [];
  }, []);
  return (
    <Page>
      <div style={{ width: 320 }} data-testid="scroller">
        <FadeScrollContainer>
          <div style={{ display: "flex", gap: "var(--space2)", padding: "var(--space1)" }}>
            {chips.map((chip) => (
              <button
                key={chip}
                type="button"
                className="ui-button"
                data-chip={chip}
                onClick={() => window.__chipClicks!.push(chip)}
              >
                {chip}
              </button>
            ))}
          </div>
        </FadeScrollContainer>
      </div>
    </Page>
  );
}
