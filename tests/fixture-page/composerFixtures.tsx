// The composer at the foot of a notes screen: empty, with text, chips and two pictures, disabled,
// and empty in a window whose first screen is never reported drawn (the editor's stand-in stays
// until a key or press). `window.__composer` hands a browser test the UI store the composer writes
// to.
import type { ComponentType } from "react";
import * as Y from "yjs";
import { htmlToDoc } from "../../app/docs/htmlToDoc";
import type { ComposeProject } from "../../app/notes/composer/ComposeBox";
import { Composer } from "../../app/notes/composer/Composer";
import { readPastedImages } from "../../app/notes/composer/imageAttachments";
import { TagsRepoContext } from "../../app/notes/editor/tagsRepoContext";
import { UiStoreContext } from "../../app/notes/composer/uiStoreContext";
import { setDraftsRepository } from "../../app/stores/files/draftAutosave";
import { createUiStore, type UiStore } from "../../app/stores/page/uiStore";
import { holdUntilFirstScreen } from "../../app/stores/session/firstScreen";
import { noDrafts, noTags } from "./editorStandIns";

declare global {
  interface Window {
    __composer?: { ui: UiStore; sent: number };
  }
}

const projects: ComposeProject[] = [
  { id: "p-work", name: "Work", color: "#0090ff" },
  { id: "p-home", name: "Home", color: "#30a46c" },
  { id: "p-errands", name: "Errands", color: "#f76b15" },
];

/** A picture to attach: a sky over a hill, drawn in the engine. */
async function drawnPicture(sky: string, hill: string, name: string): Promise<File> {
  const canvas = document.createElement("canvas");
  canvas.width = 320;
  canvas.height = 200;
  const c = canvas.getContext("2d")!;
  c.fillStyle = sky;
  c.fillRect(0, 0, 320, 200);
  c.fillStyle = hill;
  c.beginPath();
  c.ellipse(160, 230, 240, 110, 0, 0, Math.PI * 2);
  c.fill();
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/png"));
  return new File([blob!], name, { type: "image/png" });
}

type PreparedFixture = ComponentType & { prepare: () => Promise<void> };

function composerFixture(
  options: { disabled?: boolean; selectedProjectId?: string | null },
  prepare: (ui: UiStore) => Promise<void> = async () => undefined,
): PreparedFixture {
  const ui = createUiStore();
  const handle = { ui, sent: 0 };
  const onSubmit = async (document: Y.Doc) => {
    document.destroy();
    handle.sent += 1;
  };
  const Fixture = () => (
    <TagsRepoContext.Provider value={noTags}>
      <UiStoreContext.Provider value={() => ui}>
        <div
          className="ui-root"
          style={{
            boxSizing: "border-box",
            height: "100vh",
            display: "flex",
            flexDirection: "column",
            padding: "0 var(--space6)",
          }}
        >
          <div style={{ flex: 1 }} />
          <div style={{ padding: "var(--space2) 0 var(--space3)" }}>
            <Composer
              onSubmit={onSubmit}
              disabled={options.disabled}
              selectedProjectId={options.selectedProjectId}
              projects={projects}
            />
          </div>
        </div>
      </UiStoreContext.Provider>
    </TagsRepoContext.Provider>
  );
  return Object.assign(Fixture, {
    prepare: async () => {
      setDraftsRepository(noDrafts);
      window.__composer = handle;
      await prepare(ui);
    },
  });
}

const typed = (html: string) => (ui: UiStore) => {
  const doc = htmlToDoc(html);
  ui.operations.restoreComposeDraft(Y.encodeStateAsUpdate(doc));
  doc.destroy();
};

export const composerFixtures: Readonly<Record<string, ComponentType>> = {
  "composer-empty": composerFixture({}),
  "composer-first-screen": composerFixture({}, async () => holdUntilFirstScreen()),
  "composer-filled": composerFixture({}, async (ui) => {
    typed("<p>Photos from the <strong>ridge walk</strong> - the second one is for the calendar.</p>")(ui);
    const pictures = [
      await drawnPicture("#8ec5f0", "#30a46c", "ridge.png"),
      await drawnPicture("#f7c59f", "#8e4ec6", "sunset.png"),
    ];
    await readPastedImages(pictures, (list) => ui.operations.addComposeAttachments(list));
  }),
  "composer-disabled": composerFixture({ disabled: true, selectedProjectId: "p-work" }, async (ui) =>
    typed("<p>Waiting for the notebook to open.</p>")(ui),
  ),
};
