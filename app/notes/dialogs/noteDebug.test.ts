// The debug view's texts: the dump of a note's content, the meta section and the copied layout.
import { describe, expect, it } from "vitest";
import * as Y from "yjs";
import { htmlToDoc } from "../../docs/htmlToDoc";
import { createUpdate } from "../../docs/ydoc";
import { noteRow } from "../../stores/feeds/feedTestSupport";
import { contentDump, debugCopyText, noteDebugSections } from "./noteDebug";

const encoded = (doc: Y.Doc) => {
  const update = Y.encodeStateAsUpdate(doc);
  doc.destroy();
  return update;
};

function dumpOf(html: string): string {
  const doc = htmlToDoc(html);
  try {
    return contentDump(doc.getXmlFragment("content"));
  } finally {
    doc.destroy();
  }
}

describe("content dump", () => {
  it.each([
    ["one paragraph", "<p>plain</p>", "<paragraph>plain</paragraph>"],
    [
      "marked runs",
      '<p>a <strong>bold</strong> <a href="https://x.test">link</a></p>',
      '<paragraph>a <mark bold=true>bold</mark> <mark link={"href":"https://x.test"}>link</mark></paragraph>',
    ],
    [
      "an empty element",
      "<p>a</p><hr><p>b</p>",
      "<paragraph>a</paragraph>\n<horizontalRule />\n<paragraph>b</paragraph>",
    ],
    [
      "a nested list on one line",
      "<ul><li><p>one</p><ul><li><p>two</p></li></ul></li></ul>",
      "<bulletList><listItem><paragraph>one</paragraph><bulletList><listItem><paragraph>two</paragraph></listItem></bulletList></listItem></bulletList>",
    ],
    ["a heading with its level", "<h2>Title</h2>", "<heading level=2>Title</heading>"],
    [
      "lines broken inside a child",
      "<blockquote><pre><code>one\ntwo</code></pre><p>after</p></blockquote>",
      "<blockquote>\n  <codeBlock>one\ntwo</codeBlock>\n  <paragraph>after</paragraph>\n</blockquote>",
    ],
  ])("%s", (_name, html, dump) => {
    expect(dumpOf(html)).toBe(dump);
  });
});

describe("debug sections", () => {
  const empty = createUpdate(() => undefined);
  it.each([
    ["an empty document", empty, "(empty)", ""],
    ["damaged bytes", new Uint8Array([1, 2, 3, 250, 7]), "(failed to parse meta)", "(failed to parse ydoc)"],
  ])("%s", (_name, crdt_doc, meta, dump) => {
    const sections = noteDebugSections(noteRow({ crdt_doc }), "", []);
    expect(sections.meta).toBe(meta);
    expect(sections.dump).toBe(dump);
  });

  it("writes the row, the meta, the dump, the HTML and the attachments under their headings", () => {
    const doc = htmlToDoc("<p>hi</p>");
    doc.getMap("meta").set("is_task", true);
    const note = noteRow({
      id: "n1",
      created_at: 0,
      updated_at: 1000,
      crdt_doc: encoded(doc),
      plaintext: "hi",
    });
    const attachment = {
      id: "a1",
      note_id: "n1",
      mime_type: "image/png",
      filename: "x.png",
      width: 2,
      height: 3,
      c: null,
      m: null,
      pending_upload: 1,
      pending_download: 0,
      deleted_locally: 0,
    };
    const sections = noteDebugSections(note, "<p>hi</p>", [attachment]);
    expect(JSON.parse(sections.summary)).toMatchObject({
      id: "n1",
      created_at_iso: "1970-01-01T00:00:00.000Z",
      updated_at_iso: "1970-01-01T00:00:01.000Z",
      crdt_doc_bytes: note.crdt_doc.length,
    });
    expect(Object.keys(JSON.parse(sections.summary))).toEqual([
      "id",
      "owner_user_id",
      "project_id",
      "created_at",
      "created_at_iso",
      "updated_at",
      "updated_at_iso",
      "crdt_doc_bytes",
      "plaintext",
      "deleted_locally",
      "attachment_count",
      "dirty",
    ]);
    expect(debugCopyText(sections)).toBe(
      [
        sections.summary,
        "",
        "--- META ---",
        '{\n  "is_task": true\n}',
        "",
        "--- YDOC ---",
        "<paragraph>hi</paragraph>",
        "",
        "--- HTML ---",
        "<p>hi</p>",
        "",
        "--- ATTACHMENTS ---",
        JSON.stringify([attachment], null, 2),
      ].join("\n"),
    );
    expect(debugCopyText({ ...sections, attachments: undefined })).not.toContain("ATTACHMENTS");
  });
});
