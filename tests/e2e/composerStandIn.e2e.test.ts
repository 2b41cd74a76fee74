// The composer's editor made only after the window's first screen, in WebKitGTK: until then a
// stand-in takes its place with the same boxes and the focus, and the keys typed into it reach the
// editor made on the first of them (the engine sends each key to the element focused once its
// keydown has been handled), a shortcut and a new line included.
import { describe, expect, it } from "vitest";

import { waitFor } from "./app";
import { fixtureViewForFile } from "./fixtureEngines";

// The boxes of the composer's parts, whether the editor exists, and whether it has the focus.
const composerState = `
  const box = (selector) => {
    const r = document.querySelector(selector).getBoundingClientRect();
    return [r.left, r.top, r.width, r.height];
  };
  const element = document.querySelector(".compose-editor .ProseMirror");
  return {
    boxes: [".compose-box", ".editor-toolbar", ".compose-editor .ProseMirror", ".compose-editor p"].map(box),
    made: element.editor !== undefined,
    focused: document.activeElement === element,
  };
`;

interface ComposerState {
  boxes: number[][];
  made: boolean;
  focused: boolean;
}

describe("the composer's editor after the first screen, in WebKitGTK", () => {
  const views = fixtureViewForFile("webkitgtk");
  const read = () => views.current.evaluate<ComposerState>(composerState);
  const editorHtml = () =>
    waitFor("the editor", async () =>
      views.current.evaluate<string | null>(
        `return document.querySelector(".compose-editor .ProseMirror").editor?.getHTML() ?? null;`,
      ),
    );

  it("shows a stand-in with the empty editor's boxes and the focus", async () => {
    await views.current.open({ fixture: "composer-empty", lang: "en" });
    await waitFor("the editor", async () => ((await read()).made ? true : undefined));
    const editor = await read();
    await views.current.open({ fixture: "composer-first-screen", lang: "en" });
    const standIn = await read();
    expect(editor.focused).toBe(true);
    expect(standIn).toEqual({ ...editor, made: false });
  });

  it.each([
    { what: "typed text", keys: ["H", "i", "!"], html: "<p>Hi!</p>" },
    { what: "a shortcut first", keys: ["Control+b", "o", "k"], html: "<p><strong>ok</strong></p>" },
    { what: "a line first", keys: ["Enter", "o", "k"], html: "<p></p><p>ok</p>" },
  ])("hands $what to the editor made on the first key", async ({ keys, html }) => {
    await views.current.open({ fixture: "composer-first-screen", lang: "en" });
    expect((await read()).made).toBe(false);
    await views.current.press(...keys);
    expect(await editorHtml()).toBe(html);
    expect((await read()).focused).toBe(true);
  });
});
