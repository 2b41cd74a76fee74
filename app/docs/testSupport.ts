// Builders and a compact dump of note documents, shared by the tests of this folder.
import * as Y from "yjs";

export type Run = string | [string, Record<string, unknown>];
export type Tree = { el: string; attrs?: Record<string, unknown>; children?: Tree[] } | { runs: Run[] };

export const el = (name: string, attrs: Record<string, unknown> = {}, ...children: Tree[]): Tree => ({
  el: name,
  attrs,
  children,
});
export const p = (...children: (Tree | string)[]): Tree =>
  el("paragraph", {}, ...children.map((c) => (typeof c === "string" ? txt(c) : c)));
export const txt = (...runs: Run[]): Tree => ({ runs });
export const tag = (text: string, tagName = text.toLowerCase(), indicator: unknown = "#"): Tree =>
  el("mention", { text, indicator, tag: tagName });

function build(parent: Y.XmlFragment | Y.XmlElement, trees: Tree[]): void {
  for (const tree of trees) {
    if ("runs" in tree) {
      const text = new Y.XmlText();
      parent.insert(parent.length, [text]);
      let at = 0;
      for (const run of tree.runs) {
        const [s, attrs] = typeof run === "string" ? [run, {}] : run;
        const all: Record<string, unknown> = {
          bold: null,
          italic: null,
          code: null,
          strike: null,
          underline: null,
          link: null,
        };
        text.insert(at, s, { ...all, ...attrs });
        at += s.length;
      }
    } else {
      const element = new Y.XmlElement(tree.el);
      parent.insert(parent.length, [element]);
      for (const [k, v] of Object.entries(tree.attrs ?? {})) {
        if (v !== undefined) element.setAttribute(k, v as never);
      }
      build(element, tree.children ?? []);
    }
  }
}

/** A loaded document with the given content and meta; the caller destroys it. */
export function makeDoc(content: Tree[], meta: Record<string, unknown> = {}): Y.Doc {
  const doc = new Y.Doc();
  doc.transact(() => {
    build(doc.getXmlFragment("content"), content);
    const map = doc.getMap<unknown>("meta");
    for (const [k, v] of Object.entries(meta)) map.set(k, v);
  });
  return doc;
}

export function makeUpdate(content: Tree[], meta: Record<string, unknown> = {}): Uint8Array {
  const doc = makeDoc(content, meta);
  const update = Y.encodeStateAsUpdate(doc);
  doc.destroy();
  return update;
}

/** The fragment as the tests compare it. */
export function withFragment<T>(content: Tree[], fn: (fragment: Y.XmlFragment) => T): T {
  const doc = makeDoc(content);
  try {
    return fn(doc.getXmlFragment("content"));
  } finally {
    doc.destroy();
  }
}

function dumpMarks(attrs: Record<string, unknown> | undefined): string {
  if (!attrs) return "";
  const parts = Object.keys(attrs)
    .sort()
    .map((k) => (attrs[k] === true ? k : `${k}=${JSON.stringify(attrs[k])}`));
  return parts.length ? ":" + parts.join(",") : "";
}

/**
 * A compact, exact picture of a fragment: `name{attrs}[children]` for elements and
 * `T("run":marks "run")` for one XML text, so run boundaries and value types stay visible.
 */
export function dump(node: Y.XmlFragment | Y.XmlElement): string {
  return node
    .toArray()
    .map((child) => {
      if (child instanceof Y.XmlText) {
        const runs = (child.toDelta() as { insert: unknown; attributes?: Record<string, unknown> }[]).map(
          (op) => JSON.stringify(op.insert) + dumpMarks(op.attributes),
        );
        return `T(${runs.join(" ")})`;
      }
      const element = child as Y.XmlElement;
      const attrs = element.getAttributes();
      const a = Object.keys(attrs).length ? JSON.stringify(attrs) : "";
      const inner = element.length ? `[${dump(element)}]` : "";
      return element.nodeName + a + inner;
    })
    .join(" ");
}

export function dumpDoc(doc: Y.Doc): string {
  return dump(doc.getXmlFragment("content"));
}

/** A dump with its heading levels as the numbers that the importers store, where it had texts. */
export function withNumberLevels(dumped: string): string {
  return dumped.replace(/"level":"(\d)"/g, '"level":$1');
}

/** How many elements deep the content goes (a top-level element is 1), walked without recursion. */
export function documentDepth(doc: Y.Doc): number {
  let deepest = 0;
  const pending: [Y.XmlElement | Y.XmlFragment, number][] = [[doc.getXmlFragment("content"), 0]];
  while (pending.length > 0) {
    const [node, depth] = pending.pop()!;
    deepest = Math.max(deepest, depth);
    for (const child of node.toArray()) if (child instanceof Y.XmlElement) pending.push([child, depth + 1]);
  }
  return deepest;
}
