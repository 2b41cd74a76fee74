// Checks the outline of a parsed export.json (projects, notes, attachments and their plain
// members) before anything is read from it, so that a malformed archive fails with one clear
// "Invalid export file" reason instead of a type error half-way through an import. Note documents
// are checked by `jsonToDoc` when their note is imported.
import { isJsonObject, type JsonObject } from "./documentJson";
import type { ExportJson } from "./exportTypes";
import { invalidArchive } from "./zipReader";

/** "name" or "name of where"; the members of export.json itself go without a place. */
function memberAt(member: string, where: string): string {
  return where === "" ? member : `${member} of ${where}`;
}

function listAt(owner: JsonObject, member: string, where: string): unknown[] {
  const value = owner[member];
  if (!Array.isArray(value)) throw invalidArchive(`${memberAt(member, where)} is not a list`);
  return value;
}

function objectAt(list: unknown[], index: number, what: string): JsonObject {
  const value = list[index];
  if (!isJsonObject(value)) throw invalidArchive(`${what} is not an object`);
  return value;
}

type Kind = "text" | "number" | "null" | "missing";

function kindOf(value: unknown): Kind | null {
  if (value === undefined) return "missing";
  if (value === null) return "null";
  if (typeof value === "string") return "text";
  if (typeof value === "number" && Number.isFinite(value)) return "number";
  return null;
}

function requireKind(owner: JsonObject, member: string, kinds: readonly Kind[], where: string): void {
  const kind = kindOf(owner[member]);
  if (kind === null || !kinds.includes(kind)) {
    const wanted = kinds
      .filter((k) => k !== "missing")
      .map((k) => (k === "number" ? "a number" : k))
      .join(" or ");
    throw invalidArchive(`${memberAt(member, where)} is not ${wanted}`);
  }
}

const TEXT_OR_NULL: readonly Kind[] = ["text", "null", "missing"];
const NUMBER_OR_NULL: readonly Kind[] = ["number", "null", "missing"];

function checkNote(note: JsonObject, version: 1 | 2, where: string): void {
  if (version === 2) {
    requireKind(note, "id", ["text"], where);
    if (note.document !== undefined && note.document !== null && !isJsonObject(note.document)) {
      throw invalidArchive(`document of ${where} is not an object`);
    }
  } else {
    requireKind(note, "crdt_doc", ["text"], where);
  }
  requireKind(note, "created_at", ["number"], where);
  const attachments = listAt(note, "attachments", where);
  for (let a = 0; a < attachments.length; a++) {
    const at = `attachment ${a + 1} of ${where}`;
    const attachment = objectAt(attachments, a, at);
    requireKind(attachment, "id", ["text"], at);
    requireKind(attachment, "mime_type", TEXT_OR_NULL, at);
    requireKind(attachment, "filename", TEXT_OR_NULL, at);
    requireKind(attachment, "width", NUMBER_OR_NULL, at);
    requireKind(attachment, "height", NUMBER_OR_NULL, at);
  }
}

/** The parsed text as ExportJson of a known version, or "Invalid export file: ..." naming the fault. */
export function checkExportJson(json: unknown): ExportJson {
  if (!isJsonObject(json)) throw invalidArchive("export.json is not an object");
  const version = json.version;
  if (version !== 1 && version !== 2) {
    if (typeof version === "object" && version !== null) throw invalidArchive("version is not a number");
    throw new Error(`Unsupported export version: ${String(version)}`);
  }
  const projects = listAt(json, "projects", "");
  requireKind(json, "exported_at", ["text"], "");
  for (let p = 0; p < projects.length; p++) {
    const where = `project ${p + 1}`;
    const project = objectAt(projects, p, where);
    requireKind(project, "name", ["text", "null"], where);
    requireKind(project, "color", TEXT_OR_NULL, where);
    if (version === 2) requireKind(project, "id", TEXT_OR_NULL, where);
    const notes = listAt(project, "notes", where);
    for (let n = 0; n < notes.length; n++) {
      const at = `note ${n + 1} of ${where}`;
      checkNote(objectAt(notes, n, at), version, at);
    }
  }
  return json as unknown as ExportJson;
}
