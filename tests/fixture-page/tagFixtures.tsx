// Fixtures of the tag popup and a note in edit mode. The tags come from a stand-in of the tags
// repository (the desktop host holds the real one); drafts from a stand-in that holds none.
import type { Editor } from "@tiptap/core";
import { type ReactNode, useEffect, useState } from "react";
import * as Y from "yjs";
import { htmlToDoc } from "../../app/docs/index";
import { Composer } from "../../app/notes/composer/Composer";
import { InlineNoteEditor } from "../../app/notes/card/InlineNoteEditor";
import { NoteEditor } from "../../app/notes/editor/NoteEditor";
import { TagsRepoContext } from "../../app/notes/editor/tagsRepoContext";
import { UiStoreContext } from "../../app/notes/composer/uiStoreContext";
import type { TagLister } from "../../app/notes/editor/tagSuggestionRows";
import { setDraftsRepository } from "../../app/stores/files/draftAutosave";
import { createUiStore } from "../../app/stores/page/uiStore";
import { Text } from "../../app/ui/Text";
import { noDrafts } from "./editorStandIns";

const storedTags = [
  { tag: "work", count: 5 },
  { tag: "world", count: 2 },
  { tag: "workshop", count: 1 },
  { tag: "home", count: 7 },
];

const tagsStandIn: TagLister = {
  list: async ({ prefix = "", limit }) =>
    storedTags.filter((t) => t.tag.startsWith(prefix.toLowerCase())).slice(0, limit),
};
const tagsRepo = () => tagsStandIn;

function Page({ children }: { children: ReactNode }) {
  return (
    <div
      className="ui-root"
      style={{
        boxSizing: "border-box",
        height: "100vh",
        padding: "var(--space4)",
        display: "flex",
        flexDirection: "column",
        gap: "var(--space3)",
      }}
    >
      {children}
    </div>
  );
}

/** A frame like a note card's. */
function CardFrame({ children }: { children: ReactNode }) {
  return (
    <div
      style={{
        maxWidth: 640,
        border: "1px solid var(--borderColor)",
        borderRadius: "var(--radius4)",
        background: "var(--background)",
        padding: "var(--space3)",
      }}
    >
      {children}
    </div>
  );
}

/** Until the popup shows, the page reads as loading (the screenshots wait for that to end). */
function usePopupShown(): boolean {
  const [shown, setShown] = useState(false);
  useEffect(() => {
    const timer = setInterval(() => {
      if (document.querySelector(".mention-popup")) setShown(true);
    }, 20);
    return () => clearInterval(timer);
  }, []);
  return shown;
}

/** An editor into which "#wo" has been typed, in the upper or lower half of the window. */
function TagPopupFixture({ half }: { half: "upper" | "lower" }) {
  const [doc] = useState(() => new Y.Doc());
  const shown = usePopupShown();
  const onEditor = (editor: Editor) => {
    editor.commands.setContent("<p>Call the plumber about the sink</p>");
    editor
      .chain()
      .focus("end")
      .command(({ tr }) => {
        tr.insertText(" #wo");
        return true;
      })
      .run();
  };
  return (
    <TagsRepoContext.Provider value={tagsRepo}>
      <Page>
        {half === "lower" && <div style={{ flex: 1 }} />}
        <Text size={2} color="color11" weight={600}>
          Tag suggestion, {half} half
        </Text>
        <CardFrame>
          <NoteEditor
            fragment={doc.getXmlFragment("content")}
            className="inline-editor"
            onEditor={onEditor}
          />
        </CardFrame>
        {!shown && <span hidden>Loading...</span>}
      </Page>
    </TagsRepoContext.Provider>
  );
}

/** The composer at the foot of the window with "#wo" typed on its first line, under the toolbar. */
function TagPopupComposerFixture() {
  const [ui] = useState(() => {
    setDraftsRepository(noDrafts);
    return createUiStore();
  });
  const shown = usePopupShown();
  useEffect(() => {
    const timer = setInterval(() => {
      const editor = document.querySelector<HTMLElement & { editor?: Editor }>(
        ".compose-editor .ProseMirror",
      )?.editor;
      if (!editor) return;
      clearInterval(timer);
      editor
        .chain()
        .focus("end")
        .command(({ tr }) => {
          tr.insertText("#wo");
          return true;
        })
        .run();
    }, 20);
    return () => clearInterval(timer);
  }, []);
  return (
    <TagsRepoContext.Provider value={tagsRepo}>
      <UiStoreContext.Provider value={() => ui}>
        <Page>
          <div style={{ flex: 1 }} />
          <Composer onSubmit={async (doc) => doc.destroy()} selectedProjectId={null} projects={[]} />
          {!shown && <span hidden>Loading...</span>}
        </Page>
      </UiStoreContext.Provider>
    </TagsRepoContext.Provider>
  );
}

const editedNote = {
  id: "fixture-note",
  crdt_doc: Y.encodeStateAsUpdate(
    htmlToDoc(
      '<p>Call the <strong>plumber</strong> about the <mention text="home" indicator="#" tag="home">home</mention> sink.</p>' +
        "<ul><li><p>Ask about the tap</p></li><li><p>Thursday after 16:00</p></li></ul>",
    ),
  ),
};

/** A note card in edit mode: toolbar, editor, Cancel and Save. */
function NoteEditModeFixture() {
  useState(() => setDraftsRepository(noDrafts));
  return (
    <TagsRepoContext.Provider value={tagsRepo}>
      <Page>
        <Text size={2} color="color11" weight={600}>
          A note in edit mode
        </Text>
        <CardFrame>
          <InlineNoteEditor
            note={editedNote}
            readDocument={async () => editedNote.crdt_doc}
            onSave={() => undefined}
            onCancel={() => undefined}
          />
        </CardFrame>
      </Page>
    </TagsRepoContext.Provider>
  );
}

export const tagFixtures = {
  "tag-popup-below": () => <TagPopupFixture half="upper" />,
  "tag-popup-above": () => <TagPopupFixture half="lower" />,
  "tag-popup-composer": TagPopupComposerFixture,
  "note-edit-mode": NoteEditModeFixture,
};
