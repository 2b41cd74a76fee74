// The export archive against the real host's database, checked with the real zip tools.
import { execFileSync } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { deflateSync, zipSync } from "fflate";
import { afterEach, describe, expect, it, vi } from "vitest";
import * as Y from "yjs";
import { concatBytes } from "../crypto/bytes";
import { uuidv7 } from "../crypto/uuid";
import { AttachmentsRepository } from "../db/attachmentsRepository";
import { closeDatabase, openDatabase } from "../db/database";
import { dbHostForFile } from "../db/testHost";
import {
  addAttachmentRow,
  addNote,
  addProject,
  ARCHIVE_USER,
  archiveSpace,
  paragraphDoc,
  type ArchiveSpace,
} from "./archiveTestSupport";
import { base64UrlDecode } from "./base64Url";
import { buildExportArchive, exportAllProjectIds } from "./exportArchive";
import type { ExportJson } from "./exportTypes";
import { importExportArchive, previewExportArchive, readExportArchive } from "./importArchive";
import { logger } from "../host/logger";
import { crc32 } from "./zipCodec";
import { readZip } from "./zipReader";

const { freshFile } = dbHostForFile();
afterEach(async () => {
  vi.restoreAllMocks();
  await closeDatabase();
});

async function space() {
  return archiveSpace(await openDatabase(freshFile()));
}

function writeTemp(bytes: Uint8Array): string {
  const file = path.join(mkdtempSync(path.join(tmpdir(), "pemra-export-")), "export.zip");
  writeFileSync(file, bytes);
  return file;
}

const jsonOf = (zip: Uint8Array) => readExportArchive(zip).json;
const importAll = (s: ArchiveSpace, zip: Uint8Array, files: Map<string, Uint8Array>, indices?: number[]) =>
  importExportArchive({
    ...s,
    zip,
    projectIndices: indices ?? jsonOf(zip).projects.map((_, i) => i),
    userId: ARCHIVE_USER,
    writeAttachment: async (id, bytes) => void files.set(id, bytes),
  });

describe("export and import", () => {
  it("exports the personal space and projects, passes the zip tools, and imports once", async () => {
    const src = await space();
    const work = await addProject(src, "Work");
    const old = await addProject(src, "Old", { archived: true });
    const gone = await addProject(src, "Gone");
    await src.projectsRepo.softDelete(gone);
    const late = await addNote(src, null, "second", 20);
    const early = await addNote(src, null, "first", 10);
    const present = await addAttachmentRow(src, early);
    const missing = await addAttachmentRow(src, early);
    const workNote = await addNote(src, work, "work", 30);
    const workFile = await addAttachmentRow(src, workNote);
    await addNote(src, old, "archived project's note", 40);
    const bytes = new Map([
      [present, crypto.getRandomValues(new Uint8Array(300))],
      [workFile, new TextEncoder().encode("x".repeat(5000))],
    ]);

    const ids = await exportAllProjectIds(src.projectsRepo);
    expect(ids).toEqual([null, work, old]);
    const zip = await buildExportArchive({
      ...src,
      projectIds: [...ids, gone, uuidv7()],
      readAttachment: async (id) => {
        const b = bytes.get(id);
        if (!b) throw new Error("ENOENT");
        return b;
      },
    });

    const file = writeTemp(zip);
    const listing = execFileSync("unzip", ["-l", file], { encoding: "utf8" });
    const names = [...listing.matchAll(/\s(export\.json|attachments\/\S+)$/gm)].map((m) => m[1]);
    expect(names).toEqual(["export.json", `attachments/${present}.bin`, `attachments/${workFile}.bin`]);
    execFileSync("python3", ["-m", "zipfile", "-t", file]);
    // DEFLATE, no extra fields, no comments.
    const info = execFileSync("zipinfo", ["-v", file], { encoding: "utf8" });
    expect(info.match(/compression method:\s+deflated/g)).toHaveLength(3);
    expect(info).not.toMatch(/length of extra field:\s+[1-9]/);
    expect(info).not.toMatch(/length of file comment:\s+[1-9]/);

    const text = new TextDecoder().decode(readZip(zip).get("export.json"));
    expect(text.startsWith('{\n  "version": 2,\n  "exported_at": "')).toBe(true);
    const json = JSON.parse(text) as ExportJson;
    expect(json.exported_at).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(json.projects.map((p) => [p.id, p.name, p.notes.map((n) => n.id)])).toEqual([
      [null, null, [early, late]],
      [work, "Work", [workNote]],
      [old, "Old", [expect.any(String)]],
    ]);
    expect(Object.keys(json.projects[0]!.notes[0]!)).toEqual(["id", "document", "created_at", "attachments"]);
    expect(json.projects[0]!.notes[0]!.attachments).toEqual([
      { id: present, mime_type: "image/png", width: 4, height: 3, filename: null },
      { id: missing, mime_type: "image/png", width: 4, height: 3, filename: null },
    ]);
    expect(previewExportArchive(zip).projects).toEqual([
      { name: null, color: null, noteCount: 2, attachmentCount: 2 },
      { name: "Work", color: "#112233", noteCount: 1, attachmentCount: 1 },
      { name: "Old", color: "#112233", noteCount: 1, attachmentCount: 0 },
    ]);

    // Into another account: everything new, dirty, the missing file neither created nor skipped.
    const dst = await space();
    const written = new Map<string, Uint8Array>();
    expect(await importAll(dst, zip, written)).toEqual({
      projectCount: 3,
      noteCount: 4,
      attachmentCount: 2,
      skippedProjectCount: 0,
      skippedNoteCount: 0,
      skippedAttachmentCount: 0,
      unloadableNoteIds: [],
    });
    expect([...written.values()]).toEqual([bytes.get(present), bytes.get(workFile)]);
    const notes = await dst.db.select<{ id: string; import_id: string; dirty: number; type: string }>(
      "SELECT id, import_id, dirty, type FROM notes ORDER BY created_at",
    );
    expect(notes.filter((n) => n.type === "note").map((n) => n.import_id)).toEqual(
      json.projects.flatMap((p) => p.notes.map((n) => n.id)),
    );
    expect(notes.every((n) => n.dirty === 1 && !json.projects.some((p) => p.id === n.id))).toBe(true);
    const projects = await dst.db.select<{
      name: string;
      import_id: string;
      dirty: number;
      meta_note_id: string;
    }>("SELECT name, import_id, dirty, meta_note_id FROM projects ORDER BY name");
    expect(projects.map((p) => [p.name, p.import_id, p.dirty])).toEqual([
      ["Old", old, 1],
      ["Work", work, 1],
    ]);
    const attachments = await dst.db.select<{ id: string; pending_upload: number }>(
      "SELECT * FROM attachments",
    );
    expect(attachments.map((a) => [written.has(a.id), a.pending_upload])).toEqual([
      [true, 1],
      [true, 1],
    ]);

    // Again: nothing new; the personal group still counts as a project.
    expect(await importAll(dst, zip, written)).toEqual({
      projectCount: 1,
      noteCount: 0,
      attachmentCount: 0,
      skippedProjectCount: 2,
      skippedNoteCount: 4,
      skippedAttachmentCount: 3,
      unloadableNoteIds: [],
    });
    // An export of the imported data carries the same ids, so it too is skipped.
    const reexport = jsonOf(
      await buildExportArchive({
        ...dst,
        projectIds: await exportAllProjectIds(dst.projectsRepo),
        readAttachment: async () => null,
      }),
    );
    expect(reexport.projects.map((p) => p.id).sort()).toEqual([null, old, work].sort());
  });

  it("adds new notes to a project matched by import id; indices out of range or repeated are handled", async () => {
    const dst = await space();
    const existing = await addProject(dst, "Mine", { import_id: "p-archived-id" });
    const archive = (json: object) =>
      zipSync({ "export.json": new TextEncoder().encode(JSON.stringify(json)) });
    const note = (id: string) => ({ id, document: { content: [] }, created_at: 5, attachments: [] });
    const zip = archive({
      version: 2,
      exported_at: "2026-01-01T00:00:00.000Z",
      projects: [
        { id: "p-archived-id", name: "Renamed", color: "#000000", notes: [note("n1")] },
        { id: null, name: "Fresh", color: null, notes: [note("n2")] },
      ],
    });
    const result = await importAll(dst, zip, new Map(), [0, 7, 0, 1]);
    expect(result).toMatchObject({
      projectCount: 1,
      skippedProjectCount: 2,
      noteCount: 2,
      skippedNoteCount: 1,
    });
    const rows = await dst.db.select<{ project_id: string; import_id: string }>(
      "SELECT project_id, import_id FROM notes WHERE type = 'note' ORDER BY import_id",
    );
    expect(rows[0]).toEqual({ project_id: existing, import_id: "n1" });
    const fresh = await dst.db.select<{ id: string; color: string; import_id: string | null }>(
      "SELECT id, color, import_id FROM projects WHERE name = 'Fresh'",
    );
    expect(fresh).toEqual([{ id: rows[1]!.project_id, color: "#3b82f6", import_id: null }]);
  });

  it("reads a version 1 archive made by the zip command, keeping each document's bytes", async () => {
    const doc = new Y.Doc();
    doc.getMap("meta").set("import_id", "from-v1");
    doc.getMap("meta").set("m", "0.1.0");
    doc.getXmlFragment("content").insert(0, [new Y.XmlElement("paragraph")]);
    const update = Y.encodeStateAsUpdate(doc);
    doc.destroy();
    const base64url = Buffer.from(update).toString("base64url");
    const dir = mkdtempSync(path.join(tmpdir(), "pemra-v1-"));
    execFileSync("mkdir", ["-p", path.join(dir, "attachments")]);
    const v1 = {
      version: 1,
      exported_at: "2024-05-01T10:00:00.000Z",
      projects: [
        {
          id: "ignored",
          name: "Legacy",
          color: null,
          notes: [
            {
              id: "ignored-too",
              crdt_doc: base64url,
              created_at: 7,
              attachments: [
                { id: "a1", mime_type: "image/jpeg", width: null, height: null, filename: "x.jpg" },
              ],
            },
          ],
        },
      ],
    };
    writeFileSync(path.join(dir, "export.json"), JSON.stringify(v1));
    writeFileSync(path.join(dir, "attachments", "a1.bin"), "jpeg bytes");
    // export.json compressed, the attachment stored: the reader takes both methods.
    execFileSync("zip", ["-q", "-X", "archive.zip", "export.json"], { cwd: dir });
    execFileSync("zip", ["-q", "-X", "-0", "archive.zip", "attachments/a1.bin"], { cwd: dir });
    const zip = new Uint8Array(execFileSync("cat", [path.join(dir, "archive.zip")]));

    const dst = await space();
    const files = new Map<string, Uint8Array>();
    for (const round of [1, 2]) {
      expect(await importAll(dst, zip, files)).toMatchObject({
        projectCount: 1,
        noteCount: 1,
        attachmentCount: 1,
      });
      const docs = await dst.db.select<{ crdt_doc: Uint8Array; import_id: string }>(
        "SELECT crdt_doc, import_id FROM notes WHERE type = 'note'",
      );
      expect(docs).toHaveLength(round);
      for (const d of docs) expect([d.crdt_doc, d.import_id]).toEqual([update, "from-v1"]);
    }
    const projects = await dst.db.select<{ color: string; import_id: string | null }>(
      "SELECT color, import_id FROM projects",
    );
    expect(projects).toEqual([
      { color: "#3b82f6", import_id: null },
      { color: "#3b82f6", import_id: null },
    ]);
    expect([...files.values()].map((b) => new TextDecoder().decode(b))).toEqual(["jpeg bytes", "jpeg bytes"]);
  });
});

interface RawEntry {
  name: string;
  data: Uint8Array;
  /** 8 (the default) deflates `data`; any other method stores it under that number. */
  method?: number;
  /** The declared uncompressed size, when it is to differ from the data's. */
  size?: number;
  flags?: number;
}

/**
 * A zip archive written byte by byte: the local entries in order, then a central directory that
 * lists `central` (each entry once by default), each item naming the local entry it points at.
 */
function rawZip(entries: RawEntry[], central?: { entry: number; name?: string }[]): Uint8Array {
  const parts: Uint8Array[] = [];
  let offset = 0;
  const push = (bytes: Uint8Array) => {
    parts.push(bytes);
    offset += bytes.length;
  };
  const header = (fields: [number, 2 | 4][]) => {
    const out = new Uint8Array(fields.reduce((n, [, w]) => n + w, 0));
    const view = new DataView(out.buffer);
    let at = 0;
    for (const [v, w] of fields) {
      if (w === 2) view.setUint16(at, v, true);
      else view.setUint32(at, v >>> 0, true);
      at += w;
    }
    return out;
  };
  const placed = entries.map((e) => {
    const name = new TextEncoder().encode(e.name);
    const method = e.method ?? 8;
    const body = method === 8 ? deflateSync(e.data, { level: 1 }) : e.data;
    const crc = crc32(e.data);
    const size = e.size ?? e.data.length;
    const fields = { flags: e.flags ?? 0, method, crc, compressed: body.length, size, at: offset };
    push(
      header([
        [0x04034b50, 4],
        [20, 2],
        [fields.flags, 2],
        [method, 2],
        [0, 2],
        [0, 2],
        [crc, 4],
        [body.length, 4],
        [size, 4],
        [name.length, 2],
        [0, 2],
      ]),
    );
    push(name);
    push(body);
    return fields;
  });
  const directoryStart = offset;
  const listed: { entry: number; name?: string }[] = central ?? entries.map((_, entry) => ({ entry }));
  for (const item of listed) {
    const e = placed[item.entry]!;
    const name = new TextEncoder().encode(item.name ?? entries[item.entry]!.name);
    push(
      header([
        [0x02014b50, 4],
        [20, 2],
        [20, 2],
        [e.flags, 2],
        [e.method, 2],
        [0, 2],
        [0, 2],
        [e.crc, 4],
        [e.compressed, 4],
        [e.size, 4],
        [name.length, 2],
        [0, 2],
        [0, 2],
        [0, 2],
        [0, 2],
        [0, 4],
        [e.at, 4],
      ]),
    );
    push(name);
  }
  push(
    header([
      [0x06054b50, 4],
      [0, 2],
      [0, 2],
      [listed.length, 2],
      [listed.length, 2],
      [offset - directoryStart, 4],
      [directoryStart, 4],
      [0, 2],
    ]),
  );
  return concatBytes(...parts);
}

describe("refused archives and failures", () => {
  const text = (value: string) => new TextEncoder().encode(value);
  const json = (value: unknown) => zipSync({ "export.json": text(JSON.stringify(value)) });
  const valid = (projects: unknown[], version = 2) =>
    json({ version, exported_at: "2026-01-01T00:00:00.000Z", projects });
  const note = (extra: object) => ({
    id: "n",
    document: { content: [] },
    created_at: 1,
    attachments: [],
    ...extra,
  });
  const project = (notes: unknown[]) => ({ id: "p", name: "P", color: null, notes });
  const exportJson = {
    name: "export.json",
    data: text(JSON.stringify({ version: 2, exported_at: "", projects: [] })),
  };
  // 16 MiB of zeros deflate to about 16 KiB; listed under 160 names they would make 2.5 GiB.
  const zeros = { name: "attachments/a.bin", data: new Uint8Array(16 << 20) };
  const bombNames = Array.from({ length: 160 }, (_, i) => ({ entry: 1, name: `attachments/${i}.bin` }));
  const padded = {
    name: "export.json",
    data: text(`{"version":2,"exported_at":"","projects":[]}${" ".repeat(16 << 20)}`),
  };

  it.each<[string, Uint8Array, string]>([
    [
      "no export.json",
      zipSync({ "other.txt": new Uint8Array([1]) }),
      "Invalid export file: missing export.json",
    ],
    ["version 3", json({ version: 3, projects: [] }), "Unsupported export version: 3"],
    ["no version", json({ projects: [] }), "Unsupported export version: undefined"],
    [
      "a version that is an object",
      json({ version: { toString: 1 }, projects: [] }),
      "Invalid export file: version is not a number",
    ],
    ["no project list", json({ version: 2 }), "Invalid export file: projects is not a list"],
    ["not a zip", text("plain text, not an archive"), "Invalid export file: not a zip archive"],
    ["a cut-off archive", valid([]).subarray(0, 60), "Invalid export file: not a zip archive"],
    [
      "text that is not JSON",
      zipSync({ "export.json": text("{") }),
      "Invalid export file: export.json is not JSON (",
    ],
    ["JSON null", json(null), "Invalid export file: export.json is not an object"],
    ["a null project", valid([null]), "Invalid export file: project 1 is not an object"],
    [
      "a project name that is a number",
      valid([{ ...project([]), name: 5 }]),
      "Invalid export file: name of project 1 is not text or null",
    ],
    ["a null note", valid([project([null])]), "Invalid export file: note 1 of project 1 is not an object"],
    [
      "a note without an id",
      valid([project([note({ id: undefined })])]),
      "Invalid export file: id of note 1 of project 1 is not text",
    ],
    [
      "a version 1 note without crdt_doc",
      valid([project([note({})])], 1),
      "Invalid export file: crdt_doc of note 1 of project 1 is not text",
    ],
    [
      "created_at as text",
      valid([project([note({ created_at: "x" })])]),
      "Invalid export file: created_at of note 1 of project 1 is not a number",
    ],
    [
      "a document that is a list",
      valid([project([note({ document: [] })])]),
      "Invalid export file: document of note 1 of project 1 is not an object",
    ],
    [
      "attachments that are null",
      valid([project([note({ attachments: null })])]),
      "Invalid export file: attachments of note 1 of project 1 is not a list",
    ],
    [
      "an attachment id that is an object",
      valid([project([note({ attachments: [{ id: {} }] })])]),
      "Invalid export file: id of attachment 1 of note 1 of project 1 is not text",
    ],
    [
      "a width that is text",
      valid([project([note({ attachments: [{ id: "a", width: "4" }] })])]),
      "Invalid export file: width of attachment 1 of note 1 of project 1 is not a number or null",
    ],
    [
      "one entry listed under 160 names",
      rawZip([exportJson, zeros], [{ entry: 0 }, ...bombNames]),
      "Invalid export file: overlapping entries attachments/0.bin and attachments/1.bin",
    ],
    [
      "a name listed twice",
      rawZip([exportJson, exportJson]),
      "Invalid export file: duplicate entry export.json",
    ],
    [
      "an unknown compression method",
      rawZip([{ ...exportJson, method: 12 }]),
      "Invalid export file: unsupported compression method 12 in export.json",
    ],
    [
      "an encrypted entry",
      rawZip([{ ...exportJson, flags: 1 }]),
      "Invalid export file: encrypted entry export.json",
    ],
    [
      "a stored entry whose sizes differ",
      rawZip([{ ...exportJson, method: 0, size: 4 }]),
      "Invalid export file: size mismatch in export.json",
    ],
    [
      "an export.json declared at 4 GiB",
      rawZip([{ ...exportJson, size: 0xfffffffe }]),
      "Invalid export file: export.json is larger than 256 MiB",
    ],
    [
      "an export.json inflating past its declared size",
      rawZip([{ ...padded, size: 100 }]),
      "Invalid export file: entry export.json inflates past its declared size",
    ],
    [
      "an attachment declared at 4 GiB",
      rawZip([exportJson, { ...zeros, size: 0xfffffffe }]),
      "Invalid export file: entry attachments/a.bin declares more than its data can inflate to",
    ],
    [
      "an attachment shorter than its declared size",
      rawZip([exportJson, { ...zeros, size: zeros.data.length + 1 }]),
      "Invalid export file: entry attachments/a.bin is shorter than its declared size",
    ],
    [
      "an attachment inflating past its declared size",
      rawZip([exportJson, { ...zeros, size: 10 }]),
      "Invalid export file: entry attachments/a.bin inflates past its declared size",
    ],
  ])("%s", (_name, zip, message) => {
    // The preview reads only export.json; the import first reads every entry, one at a time.
    expect(() => {
      previewExportArchive(zip);
      readExportArchive(zip).entries.verifyAll();
    }).toThrow(message);
  });

  it("valid archives near the limits read", () => {
    const zip = rawZip([exportJson, zeros, { ...zeros, name: "attachments/b.bin", method: 0 }]);
    expect(previewExportArchive(zip).projects).toEqual([]);
    const { entries } = readExportArchive(zip);
    expect(entries.names).toEqual(["export.json", "attachments/a.bin", "attachments/b.bin"]);
    // Compared by size and checksum: a failing comparison of 16 MiB would print it whole.
    for (const name of ["attachments/a.bin", "attachments/b.bin"]) {
      const bytes = entries.get(name)!;
      expect([bytes.length, crc32(bytes)]).toEqual([zeros.data.length, crc32(zeros.data)]);
    }
    expect(previewExportArchive(rawZip([padded])).version).toBe(2);
  });

  it("a note whose document does not load is skipped with its id and a log line; the rest is imported", async () => {
    const video = new Y.Doc();
    video.getXmlFragment("content").insert(0, [new Y.XmlElement("video")]);
    const notes = [
      { id: "good", crdt_doc: Buffer.from(paragraphDoc("kept")).toString("base64url") },
      {
        id: "garbage",
        crdt_doc: Buffer.from(crypto.getRandomValues(new Uint8Array(64))).toString("base64url"),
      },
      { id: "unknown node", crdt_doc: Buffer.from(Y.encodeStateAsUpdate(video)).toString("base64url") },
    ].map((n) => ({
      ...n,
      created_at: 1,
      attachments: [{ id: "a", mime_type: null, width: null, height: null, filename: null }],
    }));
    video.destroy();
    const zip = zipSync({
      "export.json": text(
        JSON.stringify({
          version: 1,
          exported_at: "",
          projects: [{ id: null, name: null, color: null, notes }],
        }),
      ),
      "attachments/a.bin": new Uint8Array([7]),
    });
    const warn = vi.spyOn(logger, "warn").mockImplementation(() => {});
    const dst = await space();
    const files = new Map<string, Uint8Array>();
    expect(await importAll(dst, zip, files)).toMatchObject({
      noteCount: 1,
      attachmentCount: 1,
      unloadableNoteIds: ["garbage", "unknown node"],
    });
    expect(files.size).toBe(1);
    expect(warn.mock.calls.map(([line]) => String(line))).toEqual([
      expect.stringMatching(/^docs\.importExportArchive: skipped note garbage, its document does not load: /),
      "docs.importExportArchive: skipped note unknown node, its document does not load: Unsupported node: video",
    ]);
    const rows = await dst.db.select<{ plaintext: string }>(
      "SELECT plaintext FROM notes WHERE type = 'note'",
    );
    expect(rows.map((r) => r.plaintext.trim())).toEqual(["kept"]);
  });

  it("one flipped data byte makes the import refuse the archive and write nothing", async () => {
    const src = await space();
    const noteId = await addNote(src, null, "n", 1);
    const att = await addAttachmentRow(src, noteId);
    const payload = crypto.getRandomValues(new Uint8Array(400));
    const zip = await buildExportArchive({
      ...src,
      projectIds: [null],
      readAttachment: async () => payload,
    });
    // Random bytes do not compress: DEFLATE keeps them as they are, so they can be found.
    const at = Buffer.from(zip).indexOf(Buffer.from(payload.subarray(100, 140)));
    expect(at).toBeGreaterThan(0);
    const bad = zip.slice();
    bad[at + 5]! ^= 0x01;
    const dst = await space();
    await expect(importAll(dst, bad, new Map(), [0])).rejects.toThrow(
      `Invalid export file: checksum mismatch in attachments/${att}.bin`,
    );
    expect(await dst.db.select("SELECT id FROM notes")).toEqual([]);
    expect(crc32(new TextEncoder().encode("123456789"))).toBe(0xcbf43926);
  });

  it("a note that cannot be exported fails the export with its id", async () => {
    const src = await space();
    await addNote(src, null, "fine", 1);
    const doc = new Y.Doc();
    doc.getXmlFragment("content").insert(0, [new Y.XmlElement("video")]);
    const bad = await addNote(src, null, "", 2, Y.encodeStateAsUpdate(doc));
    doc.destroy();
    await expect(
      buildExportArchive({ ...src, projectIds: [null], readAttachment: async () => null }),
    ).rejects.toThrow(`Cannot export note ${bad}: Unsupported node: video`);
  });

  it("a note whose transaction fails has its written attachment files removed; earlier notes stay", async () => {
    const src = await space();
    const first = await addNote(src, null, "first", 1);
    const second = await addNote(src, null, "second", 2);
    await addAttachmentRow(src, first);
    await addAttachmentRow(src, second);
    const zip = await buildExportArchive({
      ...src,
      projectIds: [null],
      readAttachment: async () => new Uint8Array([1, 2, 3]),
    });
    const dst = await space();
    const original = AttachmentsRepository.prototype.insertPending;
    let calls = 0;
    vi.spyOn(AttachmentsRepository.prototype, "insertPending").mockImplementation(function (
      this: AttachmentsRepository,
      row,
    ) {
      if (++calls === 2) return Promise.reject(new Error("disk full"));
      return original.call(this, row);
    });
    const files = new Map<string, Uint8Array>();
    const removed: string[] = [];
    await expect(
      importExportArchive({
        ...dst,
        zip,
        projectIndices: [0],
        userId: ARCHIVE_USER,
        writeAttachment: async (id, bytes) => void files.set(id, bytes),
        removeAttachment: async (id) => void (removed.push(id), files.delete(id)),
      }),
    ).rejects.toThrow("disk full");
    expect(removed).toHaveLength(1);
    expect(files.size).toBe(1);
    const notes = await dst.db.select<{ import_id: string }>("SELECT import_id FROM notes");
    expect(notes).toEqual([{ import_id: first }]);
    const rows = await dst.db.select<{ id: string }>("SELECT id FROM attachments");
    expect(rows.map((r) => r.id)).toEqual([...files.keys()]);
  });

  it("base64url text decodes with or without padding", () => {
    const bytes = new Uint8Array([251, 255, 190, 0, 1]);
    const text = Buffer.from(bytes).toString("base64url");
    expect(base64UrlDecode(text)).toEqual(bytes);
    expect(
      base64UrlDecode(Buffer.from(bytes).toString("base64").replace(/\+/g, "-").replace(/\//g, "_")),
    ).toEqual(bytes);
    expect(() => base64UrlDecode("a*b")).toThrow("Invalid base64url text");
  });
});
