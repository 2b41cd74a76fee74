import * as Y from "yjs";

/** A run of an XML text: its string and its formatting attributes. */
export interface TextRun {
  insert: string;
  attributes?: Record<string, unknown>;
}

/** The string runs of an XML text in order; embedded objects are skipped. */
export function textRuns(text: Y.XmlText): TextRun[] {
  const delta = text.toDelta() as { insert: unknown; attributes?: Record<string, unknown> }[];
  return delta.filter((op): op is TextRun => typeof op.insert === "string");
}

/** Walks a note's XML tree into `out`: each writer says what an element and a text add. */
export abstract class DocWriter {
  out = "";

  children(node: Y.XmlFragment | Y.XmlElement): void {
    for (const child of node.toArray()) {
      if (child instanceof Y.XmlText) this.runs(child);
      else if (child instanceof Y.XmlElement) this.element(child);
    }
  }

  abstract element(el: Y.XmlElement): void;

  abstract runs(text: Y.XmlText): void;
}
