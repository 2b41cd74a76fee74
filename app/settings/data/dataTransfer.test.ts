// Export and import of the Data card against the real host: its dialogs answered from a prepared
// queue, its files and databases real, the archive checked with the real zip tools.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { closeDatabase, openDatabase } from "../../db/database";
import { buildExportArchive, exportAllProjectIds } from "../../docs";
import {
  addAttachmentRow,
  addNote,
  addProject,
  ARCHIVE_USER,
  archiveSpace,
  type ArchiveSpace,
} from "../../docs/archiveTestSupport";
import { createDataCardStore } from "./dataCardStore";
import { zipSync, strToU8 } from "fflate";
import { harnessForFile } from "../../../tests/harness";
import { i18n, setUpI18n } from "../../ui";
import { drawText, type ShownText } from "../../ui/shownText";
import type { ImportResult } from "../../docs";
import {
  chooseArchive,
  exportFileName,
  importResultText,
  runExport,
  runImport,
  type DataTransferParts,
} from "./dataTransfer";

const queueDir = path.join(process.env.TMPDIR ?? "/tmp", `pemra-dialogs-${process.pid}-${Date.now()}`);
mkdirSync(queueDir, { recursive: true });
const queue = path.join(queueDir, "queue");
const host = harnessForFile({ env: { PEMRA_TEST_DIALOG_QUEUE: queue } });
const t = (key: string, values?: Record<string, unknown>) =>
  i18n.t(key as "common.cancel", values ?? {}) as string;
/** A kept text as the card draws it. */
const drawn = (shown: ShownText | null) => (shown === null ? null : drawText(i18n.t, shown));

beforeAll(async () => {
  await setUpI18n("en");
});
afterEach(async () => {
  vi.restoreAllMocks();
  await closeDatabase();
});

let files = 0;

/** The next dialog answers, one JSON value a line. */
function answer(...answers: (string | null)[]) {
  writeFileSync(queue, answers.map((a) => JSON.stringify(a)).join("\n") + "\n");
  if (existsSync(`${queue}.requests`)) writeFileSync(`${queue}.requests`, "");
}
const requests = () =>
  readFileSync(`${queue}.requests`, "utf8")
    .split("\n")
    .filter(Boolean)
    .map((line) => JSON.parse(line) as Record<string, unknown>);

async function space(): Promise<DataTransferParts & ArchiveSpace> {
  const db = await openDatabase(`dt${++files}_${Date.now()}.db`);
  const attachmentsDir = path.join(host.current.appDataDir, "attachments", `a${files}`);
  return { ...archiveSpace(db), attachmentsDir, userId: ARCHIVE_USER };
}
type Space = Awaited<ReturnType<typeof space>>;

/** An attachment row of the note, with its file when `bytes` are given. */
async function addAttachment(s: Space, noteId: string, bytes: Uint8Array | null) {
  const id = await addAttachmentRow(s, noteId);
  if (bytes) {
    mkdirSync(s.attachmentsDir, { recursive: true });
    writeFileSync(path.join(s.attachmentsDir, id), bytes);
  }
  return id;
}

/** A source with one project of three notes, the third carrying an attachment. */
async function threeNoteArchive() {
  const src = await space();
  const project = await addProject(src, "Garden");
  await addNote(src, project, "one", 1);
  await addNote(src, project, "two", 2);
  const third = await addNote(src, project, "three", 3);
  await addAttachment(src, third, new Uint8Array([7, 7, 7]));
  const zip = await buildExportArchive({
    projectIds: [project],
    db: src.db,
    projectsRepo: src.projectsRepo,
    attachmentsRepo: src.attachmentsRepo,
    readAttachment: async (id) => readFileSync(path.join(src.attachmentsDir, id)),
  });
  const file = path.join(queueDir, `three-${++files}.zip`);
  writeFileSync(file, zip);
  return { file, zip };
}

describe("export", () => {
  it("asks where to save with the dated name and the archive filter, and writes a valid zip", async () => {
    const s = await space();
    const project = await addProject(s, "Trips");
    const kept = await addNote(s, project, "kept", 1);
    await addAttachment(s, kept, new Uint8Array([1, 2, 3]));
    await addAttachment(s, kept, null);
    const target = path.join(queueDir, "out.zip");
    answer(target);
    const now = new Date(2026, 2, 7, 12);
    expect(await runExport(s, now)).toBeNull();
    expect(exportFileName(now)).toBe("pemra-export-2026-03-07.zip");
    expect(requests()).toEqual([
      expect.objectContaining({
        defaultPath: "pemra-export-2026-03-07.zip",
        filters: [{ name: "Pemra Export", extensions: ["zip"] }],
      }),
    ]);
    const listing = execFileSync("unzip", ["-Z1", target], { encoding: "utf8" }).split("\n").filter(Boolean);
    expect(listing[0]).toBe("export.json");
    expect(listing).toHaveLength(2);
    execFileSync("python3", ["-m", "zipfile", "-t", target]);
    expect(await exportAllProjectIds(s.projectsRepo)).toEqual([null, project]);
  });

  it("a cancelled save writes and shows nothing, and the spinner stops", async () => {
    const s = await space();
    await addNote(s, null, "n", 1);
    const before = readdirSync(queueDir);
    answer(null);
    const store = createDataCardStore({ parts: () => s, afterImport: async () => {} });
    store.operations.exportAll();
    expect(store.get("exporting")).toBe(true);
    await vi.waitFor(() => expect(store.get("exporting")).toBe(false));
    expect(requests()).toHaveLength(1);
    expect([store.get("error"), store.get("result")]).toEqual([null, null]);
    expect(readdirSync(queueDir).filter((f) => !f.startsWith("queue"))).toEqual(
      before.filter((f) => !f.startsWith("queue")),
    );
  });
});

describe("import", () => {
  it.each([
    ["a zip without export.json", zipSync({ "other.txt": strToU8("x") })],
    [
      "a version 3 archive",
      zipSync({ "export.json": strToU8(JSON.stringify({ version: 3, exported_at: "", projects: [] })) }),
    ],
    ["a file that is not a zip", strToU8("just some text")],
  ])("%s is an invalid export file and opens no dialog", async (_, zip) => {
    const file = path.join(queueDir, `bad-${++files}.zip`);
    writeFileSync(file, zip);
    answer(file);
    vi.spyOn(console, "error").mockImplementation(() => {});
    const s = await space();
    const store = createDataCardStore({ parts: () => s, afterImport: async () => {} });
    store.operations.chooseArchive();
    await vi.waitFor(() => expect(drawn(store.get("error"))).toBe("Invalid export file."));
    expect(store.get("archive")).toBeNull();
    expect(console.error).toHaveBeenCalledWith(expect.stringMatching(/^Import failed: /));
  });

  it("imports once, then reports what is already present; the refresh runs each time", async () => {
    const { file, zip } = await threeNoteArchive();
    answer(file);
    const chosen = await chooseArchive();
    expect(chosen).toMatchObject({
      kind: "chosen",
      preview: { projects: [{ name: "Garden", noteCount: 3, attachmentCount: 1 }] },
    });
    const dst = await space();
    const after = vi.fn(async () => {});
    const reported = async () => {
      const outcome = await runImport(dst, zip, [0], after);
      return outcome.ok && outcome.result !== null ? importResultText(outcome.result, t) : outcome;
    };
    expect(await reported()).toBe("Imported 1 project, 3 notes, 1 attachment.");
    expect(await reported()).toBe(
      "Imported 0 projects, 0 notes. Skipped 3 notes, 1 project, 1 attachment (already present).",
    );
    expect(after).toHaveBeenCalledTimes(2);
    expect(readdirSync(dst.attachmentsDir)).toHaveLength(1);
  });

  it("a refused third note keeps the first two, leaves no file of its attachment and still refreshes", async () => {
    const { zip } = await threeNoteArchive();
    const dst = await space();
    await dst.db.execute(
      "CREATE TRIGGER refuse_third BEFORE INSERT ON notes WHEN (SELECT count(*) FROM notes WHERE type = 'note') >= 2 BEGIN SELECT RAISE(ABORT, 'refused'); END",
    );
    const after = vi.fn(async () => {});
    const outcome = await runImport(dst, zip, [0], after);
    expect(outcome.ok).toBe(false);
    expect(outcome.ok ? null : drawn(outcome.error)).toMatch(/^Import failed: .*refused/);
    expect(after).toHaveBeenCalledTimes(1);
    const notes = await dst.db.select<{ n: number }>("SELECT count(*) AS n FROM notes WHERE type = 'note'");
    expect(notes[0]!.n).toBe(2);
    expect(existsSync(dst.attachmentsDir) ? readdirSync(dst.attachmentsDir) : []).toEqual([]);
  });
});

describe("the result text", () => {
  const result = (r: Partial<ImportResult>): ImportResult => ({
    projectCount: 0,
    noteCount: 0,
    attachmentCount: 0,
    skippedProjectCount: 0,
    skippedNoteCount: 0,
    skippedAttachmentCount: 0,
    unloadableNoteIds: [],
    ...r,
  });
  it.each([
    [{ projectCount: 1, noteCount: 3 }, "Imported 1 project, 3 notes."],
    [
      { projectCount: 2, noteCount: 14, attachmentCount: 3, skippedNoteCount: 5 },
      "Imported 2 projects, 14 notes, 3 attachments. Skipped 5 notes (already present).",
    ],
    [
      { projectCount: 1, noteCount: 1, skippedAttachmentCount: 2 },
      "Imported 1 project, 1 note. Skipped 2 attachments (already present).",
    ],
  ])("%j reads %s", (r, text) => {
    expect(importResultText(result(r), t)).toBe(text);
  });
});

describe("the Data card", () => {
  it("keeps the chosen archive, imports it, reports and drops it on close", async () => {
    const { file } = await threeNoteArchive();
    const dst = await space();
    const afterImport = vi.fn(async () => {});
    const store = createDataCardStore({ parts: () => dst, afterImport });
    answer(file);
    store.operations.chooseArchive();
    await vi.waitFor(() => expect(store.get("archive")?.preview.projects).toHaveLength(1));
    await store.operations.importChosen([0]).result;
    expect(importResultText(store.get("result")!, t)).toBe("Imported 1 project, 3 notes, 1 attachment.");
    expect(afterImport).toHaveBeenCalledTimes(1);
    store.operations.closeArchive();
    expect(store.get("archive")).toBeNull();
  });

  it("an export that fails shows its text and stops the spinner", async () => {
    const dst = await space();
    vi.spyOn(console, "error").mockImplementation(() => {});
    writeFileSync(queue, "");
    const store = createDataCardStore({ parts: () => dst, afterImport: async () => {} });
    store.operations.exportAll();
    expect(store.get("exporting")).toBe(true);
    await vi.waitFor(() => expect(store.get("exporting")).toBe(false));
    expect(drawn(store.get("error"))).toBe("Export failed. Please try again.");
  });
});
