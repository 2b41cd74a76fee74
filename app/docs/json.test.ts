import { describe, expect, it } from "vitest";
import * as Y from "yjs";
import { docToJson, jsonToDoc, type DocumentJson } from "./index";
import { corpus } from "./testCorpus";
import { dump, el, makeUpdate, p, tag, txt, withNumberLevels, type Tree } from "./testSupport";

function loadDump(update: Uint8Array): { content: string; meta: Record<string, unknown> } {
  const doc = new Y.Doc();
  Y.applyUpdate(doc, update);
  const result = { content: dump(doc.getXmlFragment("content")), meta: doc.getMap("meta").toJSON() };
  doc.destroy();
  return result;
}

describe("docToJson", () => {
  it.each<[string, Tree[], Record<string, unknown>, unknown]>([
    ["an empty document", [], {}, { content: [] }],
    [
      "heading levels as text",
      [el("heading", { level: 2 }, txt("a")), el("heading", { level: "9" }), el("heading", {})],
      {},
      {
        content: [
          { type: "heading", attrs: { level: "2" }, content: [{ type: "text", text: "a" }] },
          { type: "heading", attrs: { level: "6" } },
          { type: "heading", attrs: { level: "1" } },
        ],
      },
    ],
    [
      "runs with and without marks",
      [
        p(
          txt(
            ["a", { bold: true }],
            "b",
            ["c", { link: { href: "" } }],
            ["d", { link: { href: "h", target: "_blank" }, italic: {}, color: "red" }],
          ),
        ),
      ],
      {},
      {
        content: [
          {
            type: "paragraph",
            content: [
              { type: "text", text: "a", marks: { bold: true } },
              { type: "text", text: "b" },
              { type: "text", text: "c" },
              { type: "text", text: "d", marks: { italic: true, link: { href: "h" } } },
            ],
          },
        ],
      },
    ],
    [
      "only the known attributes, and meta values",
      [
        el(
          "orderedList",
          { start: 3, type: "a" },
          el("listItem", {}, el("codeBlock", { language: "js" }, txt("x"))),
        ),
        p(txt("a"), el("hardBreak", { x: 1 }), tag("Work", "work")),
        txt("top-level text is skipped"),
        el("horizontalRule"),
      ],
      { is_task: true, timestamp: 5, import_id: "i", m: "0.5.0", gone: null },
      {
        content: [
          {
            type: "orderedList",
            content: [
              { type: "listItem", content: [{ type: "codeBlock", content: [{ type: "text", text: "x" }] }] },
            ],
          },
          {
            type: "paragraph",
            content: [
              { type: "text", text: "a" },
              { type: "hardBreak" },
              { type: "mention", attrs: { text: "Work", indicator: "#", tag: "work" } },
            ],
          },
          { type: "horizontalRule" },
        ],
        meta: { is_task: true, timestamp: 5, import_id: "i", m: "0.5.0", gone: null },
      },
    ],
  ])("writes %s", (_name, content, meta, expected) => {
    expect(docToJson(makeUpdate(content, meta))).toStrictEqual(expected);
  });

  it("writes the members of nodes and marks in their fixed order", () => {
    const json = docToJson(
      makeUpdate([
        el(
          "heading",
          { level: 1 },
          txt(["x", { link: { href: "h" }, underline: {}, strike: {}, code: {}, italic: {}, bold: {} }]),
        ),
      ]),
    );
    expect(JSON.stringify(json)).toBe(
      '{"content":[{"type":"heading","attrs":{"level":"1"},"content":[{"type":"text","text":"x",' +
        '"marks":{"bold":true,"italic":true,"code":true,"strike":true,"underline":true,"link":{"href":"h"}}}]}]}',
    );
  });

  it.each<[string, Tree[], Record<string, unknown>, string]>([
    [
      "an unknown element deep inside",
      [el("bulletList", {}, el("listItem", {}, el("table")))],
      {},
      "Unsupported node: table",
    ],
    [
      "a malformed tag",
      [p(el("mention", { text: "x", indicator: "#" }))],
      {},
      "malformed mention node: missing tag attribute",
    ],
    ["a record in meta", [], { bad: { a: 1 } }, 'Unsupported meta value at key "bad": object'],
    ["a list in meta", [], { list: [1] }, 'Unsupported meta value at key "list": object'],
    ["bytes in meta", [], { bytes: new Uint8Array([1]) }, 'Unsupported meta value at key "bytes": object'],
  ])("refuses %s", (_name, content, meta, message) => {
    const update = makeUpdate(content, meta);
    expect(() => docToJson(update)).toThrow(message);
  });
});

describe("jsonToDoc", () => {
  it("joins adjacent text nodes into one XML text and drops empty ones", () => {
    const json = {
      content: [
        {
          type: "paragraph",
          content: [
            { type: "text", text: "a", marks: { bold: true } },
            { type: "text", text: "" },
            { type: "text", text: "b" },
            { type: "mention", attrs: { text: "T", indicator: "#", tag: "t", extra: 1 } },
            { type: "text", text: "c", marks: { link: { href: "h", target: "x" } } },
          ],
        },
        { type: "bulletList" },
        { type: "heading", attrs: { level: "2", id: 7 }, content: [] },
        { type: "hardBreak", content: [{ type: "text", text: "ignored" }] },
      ],
      meta: { is_done: true, note: "n" },
    };
    expect(loadDump(jsonToDoc(json))).toEqual({
      content:
        'paragraph[T("a":bold "b") mention{"text":"T","indicator":"#","tag":"t"} T("c":link={"href":"h"})] ' +
        'bulletList heading{"level":2,"id":7} hardBreak',
      meta: { is_done: true, note: "n" },
    });
  });

  const para = (...content: unknown[]) => ({ content: [{ type: "paragraph", content }] });
  const text = (marks: unknown) => para({ type: "text", text: "x", marks });
  it.each<[string, unknown, string]>([
    ["content that is not an array", { content: {} }, "Document JSON must be an array of block nodes"],
    ["a value that is not an object", null, "Document JSON must be an array of block nodes"],
    [
      "a top-level text node",
      { content: [{ type: "text", text: "x" }] },
      "Top-level document nodes must be element nodes",
    ],
    ["a top-level node without type", { content: [{}] }, "Top-level document nodes must be element nodes"],
    [
      "a top-level unknown block",
      { content: [{ type: "table" }] },
      "Unsupported block type at top level: table",
    ],
    [
      "a tag without text",
      para({ type: "mention", attrs: { indicator: "#", tag: "t" } }),
      "mention missing text attribute",
    ],
    ["a tag without attrs", para({ type: "mention" }), "mention missing text attribute"],
    [
      "a tag with another indicator",
      para({ type: "mention", attrs: { text: "x", indicator: "@", tag: "t" } }),
      'mention indicator must be "#": got @',
    ],
    [
      "a tag without indicator",
      para({ type: "mention", attrs: { text: "x", tag: "t" } }),
      'mention indicator must be "#": got ',
    ],
    [
      "a tag with an empty tag",
      para({ type: "mention", attrs: { text: "x", indicator: "#", tag: "" } }),
      "mention missing tag attribute",
    ],
    [
      "a list holding text",
      { content: [{ type: "bulletList", content: [{ type: "text", text: "x" }] }] },
      "Container <bulletList> may only contain block elements",
    ],
    [
      "a list item holding a table",
      { content: [{ type: "bulletList", content: [{ type: "listItem", content: [{ type: "table" }] }] }] },
      "Container <listItem> may only contain block elements",
    ],
    ["a number in a text block", para(5), "Invalid node inside text block"],
    ["a text node without text", para({ type: "text" }), "Invalid node inside text block"],
    [
      "an unknown element in a text block",
      para({ type: "image" }),
      "Unsupported tag <image> inside text block",
    ],
    ["a false mark", text({ bold: false }), "Mark bold must be true"],
    ["an unknown mark", text({ color: "red" }), "Unknown mark: color"],
    ["a link with a number href", text({ link: { href: 5 } }), "link mark must have a string href"],
    ["a link that is not an object", text({ link: "h" }), "link mark must have a string href"],
    [
      "a record in meta",
      { content: [], meta: { bad: { a: 1 } } },
      'Unsupported meta value at key "bad": object',
    ],
    ["a list in meta", { content: [], meta: { m: [] } }, 'Unsupported meta value at key "m": object'],
  ])("refuses %s", (_name, json, message) => {
    expect(() => jsonToDoc(json as DocumentJson)).toThrow(message);
  });
});

describe("jsonToDoc of hostile documents", () => {
  const nestWith = (levels: number, wrap: (inner: unknown) => unknown, inner: unknown): unknown => {
    let node = inner;
    for (let i = 0; i < levels; i++) node = wrap(node);
    return node;
  };
  const quotes = (levels: number) => ({
    content: [
      nestWith(levels - 1, (inner) => ({ type: "blockquote", content: [inner] }), {
        type: "paragraph",
        content: [{ type: "text", text: "x" }],
      }),
    ],
  });
  const lists = (pairs: number) => ({
    content: [
      nestWith(
        pairs,
        (inner) => ({ type: "bulletList", content: [{ type: "listItem", content: [inner] }] }),
        {
          type: "paragraph",
        },
      ),
    ],
  });
  // About 10 KB of JSON whose attribute, once stored, nests 5,000 lists deep.
  const deepAttribute = nestWith(5_000, (inner) => [inner], 1);
  const attribute = (type: string, key: string, value: unknown) => ({
    content: [{ type, attrs: { [key]: value } }],
  });
  const mention = (indicator: unknown) => ({
    content: [
      { type: "paragraph", content: [{ type: "mention", attrs: { text: "x", indicator, tag: "t" } }] },
    ],
  });

  it.each<[string, unknown, string]>([
    [
      "an attribute nesting 5,000 lists",
      attribute("paragraph", "x", deepAttribute),
      'Document JSON attribute "x" of <paragraph> must be text, a number, a boolean or null: got object',
    ],
    [
      "a record as a heading level",
      attribute("heading", "level", { toString: 1 }),
      'Document JSON attribute "level" of <heading> must be text, a number, a boolean or null: got object',
    ],
    ["101 nested quotes", quotes(101), "Document JSON nested deeper than 100 levels"],
    ["10^5 nested quotes", quotes(100_000), "Document JSON nested deeper than 100 levels"],
    ["10^5 nested lists", lists(50_000), "Document JSON nested deeper than 100 levels"],
    ["an indicator that is a record", mention({ toString: 1 }), 'mention indicator must be "#": got object'],
    ["an indicator that is a list", mention(["#"]), 'mention indicator must be "#": got object'],
    ["an indicator that is a number", mention(5), 'mention indicator must be "#": got 5'],
  ])("refuses %s", (_name, json, message) => {
    expect(() => jsonToDoc(json as DocumentJson)).toThrow(message);
  });

  it("accepts documents at the depth limit and the attribute kinds of the schema", () => {
    for (const json of [quotes(100), lists(49)]) {
      expect(docToJson(jsonToDoc(json as DocumentJson))).toEqual(json);
    }
    const kinds = { content: [{ type: "orderedList", attrs: { a: "t", b: 2, c: true, d: null } }] };
    expect(loadDump(jsonToDoc(kinds as DocumentJson)).content).toBe(
      'orderedList{"a":"t","b":2,"c":true,"d":null}',
    );
  });

  it("a stored indicator that is a record is refused by name, not by a type error", () => {
    expect(() => docToJson(makeUpdate([p(tag("x", "x", { toString: 1 }))]))).toThrow(
      "unexpected mention indicator: object",
    );
  });
});

describe("round trips", () => {
  it.each(corpus)("jsonToDoc(docToJson(d)) keeps $name", ({ content, meta }) => {
    // Heading levels come back as the numbers the editor stores.
    const update = makeUpdate(content, meta);
    const again = jsonToDoc(docToJson(update));
    const before = loadDump(update);
    expect(loadDump(again)).toEqual({ ...before, content: withNumberLevels(before.content) });
    expect(docToJson(again)).toStrictEqual(docToJson(update));
  });

  it("turns what the editor stores into the plain form", () => {
    const editorLink = {
      href: "https://e.com",
      target: "_blank",
      rel: "noopener noreferrer nofollow",
      class: null,
    };
    const update = makeUpdate([
      el("heading", { level: 3 }, txt(["h", { bold: {} }])),
      el("orderedList", { start: 2 }, el("listItem", {}, el("codeBlock", { language: "js" }, txt("c")))),
      p(txt(["l", { link: editorLink, italic: {}, textStyle: { color: "red" } }])),
    ]);
    expect(loadDump(jsonToDoc(docToJson(update))).content).toBe(
      'heading{"level":3}[T("h":bold)] orderedList[listItem[codeBlock[T("c")]]] ' +
        'paragraph[T("l":italic,link={"href":"https://e.com"})]',
    );
  });
});
