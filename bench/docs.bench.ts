// Cost of deriving a big note's columns and of importing big HTML, against the cost of merely
// loading and re-encoding the same document.
//   npx vitest bench --run bench/docs.bench.ts
// Compare the rows of each group (the summary prints how many times faster one is than another).
import { bench, describe } from "vitest";
import * as Y from "yjs";
import { computeNoteProjectionFromUpdate, docToHtml, htmlToDoc } from "../app/docs/index";

const MB = 1024 * 1024;
// Each run takes a good part of a second: a few samples give stable enough ratios.
const options = { iterations: 8, warmupIterations: 1, time: 0, warmupTime: 0 };

function bigHtml(bytes: number): string {
  const blocks = [
    "<p>Plain text with <strong>bold</strong>, <em>italic</em> and a " +
      '<a href="https://example.com/page">link</a> and <mention text="Work" indicator="#" tag="work">Work</mention> here.</p>',
    "<h2>A heading <code>code</code></h2>",
    "<ul><li><p>first item</p></li><li><p>second <s>item</s></p><ol><li><p>nested</p></li></ol></li></ul>",
    "<blockquote><p>quoted <u>line</u><br>and another</p></blockquote>",
    "<pre><code>const x = 1;\nconst y = x &lt; 2;\n</code></pre>",
  ];
  let html = "";
  for (let i = 0; html.length < bytes; i++) html += blocks[i % blocks.length];
  return html;
}

function encode(doc: Y.Doc): Uint8Array {
  const update = Y.encodeStateAsUpdate(doc);
  doc.destroy();
  return update;
}

// A note whose stored update is about 1 MB: scale the HTML by how much bigger the update came out.
const probe = encode(htmlToDoc(bigHtml(MB))).length;
const note = encode(htmlToDoc(bigHtml(Math.round((MB * MB) / probe))));

const html1MB = bigHtml(MB);
{
  const doc = new Y.Doc();
  Y.applyUpdate(doc, note);
  const rendered = docToHtml(doc.getXmlFragment("content")).length;
  doc.destroy();
  console.log(`note update ${(note.length / MB).toFixed(2)} MB (HTML ${(rendered / MB).toFixed(2)} MB)`);
}

function load(update: Uint8Array): void {
  const doc = new Y.Doc();
  Y.applyUpdate(doc, update);
  Y.encodeStateAsUpdate(doc);
  doc.destroy();
}

describe("projection of a 1 MB note", () => {
  bench("load: applyUpdate + encodeStateAsUpdate", () => load(note), options);
  bench(
    "computeNoteProjectionFromUpdate",
    () => {
      computeNoteProjectionFromUpdate(note);
    },
    options,
  );
});

describe("htmlToDoc of 1 MB of HTML", () => {
  const update = encode(htmlToDoc(html1MB));
  bench("load of the resulting document", () => load(update), options);
  bench(
    "htmlToDoc + encodeStateAsUpdate",
    () => {
      encode(htmlToDoc(html1MB));
    },
    options,
  );
});
