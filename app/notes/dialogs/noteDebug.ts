// The texts of a note's debug view: the stored row, the document's meta map and content as
// read from the stored bytes, the HTML and the attachment rows, and the one text that copies them.
import * as Y from "yjs";
import type { AttachmentRow, NoteRow } from "../../db";
import { withLoadedDoc } from "../../docs/ydoc";

export interface NoteDebugSections {
  summary: string;
  meta: string;
  dump: string;
  html: string;
  /** Absent when the note has no attachment rows. */
  attachments?: string;
}

const pretty = (value: unknown) => JSON.stringify(value, null, 2);

export function noteRowSummary(note: NoteRow): string {
  return pretty({
    id: note.id,
    owner_user_id: note.owner_user_id,
    project_id: note.project_id,
    created_at: note.created_at,
    created_at_iso: new Date(note.created_at).toISOString(),
    updated_at: note.updated_at,
    updated_at_iso: new Date(note.updated_at).toISOString(),
    crdt_doc_bytes: note.crdt_doc.length,
    plaintext: note.plaintext,
    deleted_locally: note.deleted_locally,
    attachment_count: note.attachment_count,
    dirty: note.dirty,
  });
}

export function attachmentSummary(rows: readonly AttachmentRow[]): string {
  return pretty(
    rows.map((a) => ({
      id: a.id,
      note_id: a.note_id,
      mime_type: a.mime_type,
      filename: a.filename,
      width: a.width,
      height: a.height,
      c: a.c,
      m: a.m,
      pending_upload: a.pending_upload,
      pending_download: a.pending_download,
      deleted_locally: a.deleted_locally,
    })),
  );
}

const attributeText = (attributes: Record<string, unknown>) =>
  Object.entries(attributes)
    .map(([key, value]) => ` ${key}=${JSON.stringify(value)}`)
    .join("");

function textDump(text: Y.XmlText): string {
  const runs = text.toDelta() as { insert: unknown; attributes?: Record<string, unknown> }[];
  return runs
    .map(({ insert, attributes }) => {
      const content = typeof insert === "string" ? insert : JSON.stringify(insert);
      if (attributes === undefined || Object.keys(attributes).length === 0) return content;
      return `<mark${attributeText(attributes)}>${content}</mark>`;
    })
    .join("");
}

function nodeDump(node: Y.XmlElement | Y.XmlText | Y.XmlHook, indent: string): string {
  if (node instanceof Y.XmlText) return textDump(node);
  if (!(node instanceof Y.XmlElement)) return "";
  const attributes = attributeText(node.getAttributes());
  const children = node.toArray().map((child) => nodeDump(child, `${indent}  `));
  if (children.length === 0) return `${indent}<${node.nodeName}${attributes} />`;
  const open = `<${node.nodeName}${attributes}>`;
  const close = `</${node.nodeName}>`;
  const single = children.length === 1 && !children[0]!.includes("<");
  if (single || !children.join("").includes("\n")) {
    return `${indent}${open}${children.map((c) => c.trimStart()).join("")}${close}`;
  }
  return `${indent}${open}\n${children.join("\n")}\n${indent}${close}`;
}

/** The note's `content` fragment as indented XML, marked runs as `<mark>` elements. */
export function contentDump(fragment: Y.XmlFragment): string {
  return fragment
    .toArray()
    .map((child) => nodeDump(child, ""))
    .join("\n");
}

function readStored<T>(update: Uint8Array, read: (doc: Y.Doc) => T): T | undefined {
  try {
    return withLoadedDoc(update, read);
  } catch {
    return undefined;
  }
}

export function noteDebugSections(
  note: NoteRow,
  contentHtml: string,
  attachments: readonly AttachmentRow[],
): NoteDebugSections {
  const meta = readStored(note.crdt_doc, (doc) => doc.getMap("meta").toJSON());
  const dump = readStored(note.crdt_doc, (doc) => contentDump(doc.getXmlFragment("content")));
  const sections: NoteDebugSections = {
    summary: noteRowSummary(note),
    meta:
      meta === undefined
        ? "(failed to parse meta)"
        : Object.keys(meta).length === 0
          ? "(empty)"
          : pretty(meta),
    dump: dump ?? "(failed to parse ydoc)",
    html: contentHtml,
  };
  if (attachments.length > 0) sections.attachments = attachmentSummary(attachments);
  return sections;
}

/** What the Copy button puts on the clipboard. */
export function debugCopyText(sections: NoteDebugSections): string {
  const parts = [
    sections.summary,
    "",
    "--- META ---",
    sections.meta,
    "",
    "--- YDOC ---",
    sections.dump,
    "",
    "--- HTML ---",
    sections.html,
  ];
  if (sections.attachments !== undefined) parts.push("", "--- ATTACHMENTS ---", sections.attachments);
  return parts.join("\n");
}
