// Export and import of 10^4 notes with 200 attachments of 1 MB (random bytes, as incompressible
// as photos) through the harness, against the `zip` command zipping the same files at level 6
// (and `unzip` extracting them), each as a ratio from one run; and the preview of the same archive.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { performance } from "node:perf_hooks";
import { randomFillSync } from "node:crypto";
import { test } from "vitest";

import { uuidv7 } from "../app/crypto/uuid";
import {
  AttachmentsRepository,
  closeDatabase,
  NotesRepository,
  openDatabase,
  ProjectsRepository,
} from "../app/db";
import {
  buildExportArchive,
  exportAllProjectIds,
  importExportArchive,
  previewExportArchive,
  readExportArchive,
  noteProjector,
} from "../app/docs";
import { makeUpdate, p, tag } from "../app/docs/testSupport";
import { setTransport } from "../app/host/invoke";
import { startHarness } from "../tests/harness";

const NOTES = 10_000;
const ATTACHMENTS = 200;
const ATTACHMENT_SIZE = 1_000_000;
const USER = "0190a000-0000-7000-8000-000000000001";

const ms = (t: number) => `${t.toFixed(0)} ms`;

test("export and import archive against zip", async () => {
  const host = await startHarness();
  setTransport(host.transport);
  const work = mkdtempSync(path.join(tmpdir(), "pemra-bench-export-"));
  try {
    const db = await openDatabase("bench_export_src.db");
    const repos = {
      db,
      notesRepo: new NotesRepository(db, noteProjector),
      projectsRepo: new ProjectsRepository(db),
      attachmentsRepo: new AttachmentsRepository(db),
    };
    const files = new Map<string, Uint8Array>();
    await db.transaction(async (tx) => {
      const notes = repos.notesRepo.withTx(tx);
      const attachments = repos.attachmentsRepo.withTx(tx);
      for (let i = 0; i < NOTES; i++) {
        const id = uuidv7();
        await notes.saveContent({
          id,
          owner_user_id: USER,
          project_id: null,
          created_at: 1_700_000_000_000 + i,
          updated_at: 1_700_000_000_000 + i,
          crdt_doc: makeUpdate([p(`Note ${i} about the weekly plan and `, tag(`topic${i % 50}`))]),
        });
        if (i % (NOTES / ATTACHMENTS) === 0) {
          const attachmentId = uuidv7();
          await attachments.insertPending({ id: attachmentId, note_id: id, mime_type: "image/jpeg" });
          files.set(attachmentId, randomFillSync(new Uint8Array(ATTACHMENT_SIZE)));
        }
      }
    });

    let started = performance.now();
    const zip = await buildExportArchive({
      ...repos,
      projectIds: await exportAllProjectIds(repos.projectsRepo),
      readAttachment: async (id) => files.get(id) ?? null,
    });
    const exportMs = performance.now() - started;

    started = performance.now();
    previewExportArchive(zip);
    const previewMs = performance.now() - started;

    const dir = path.join(work, "files");
    mkdirSync(path.join(dir, "attachments"), { recursive: true });
    const { entries } = readExportArchive(zip);
    for (const [name, bytes] of entries) writeFileSync(path.join(dir, name), bytes);
    started = performance.now();
    execFileSync("zip", ["-q", "-r", "-6", "-X", path.join(work, "cmd.zip"), "export.json", "attachments"], {
      cwd: dir,
    });
    const zipMs = performance.now() - started;
    started = performance.now();
    execFileSync("unzip", ["-q", "-o", path.join(work, "cmd.zip"), "-d", path.join(work, "out")]);
    const unzipMs = performance.now() - started;

    const dst = await openDatabase("bench_export_dst.db");
    started = performance.now();
    const result = await importExportArchive({
      db: dst,
      zip,
      projectIndices: [0],
      userId: USER,
      notesRepo: new NotesRepository(dst, noteProjector),
      projectsRepo: new ProjectsRepository(dst),
      attachmentsRepo: new AttachmentsRepository(dst),
      writeAttachment: async () => {},
    });
    const importMs = performance.now() - started;

    console.log(
      [
        `export archive: ${NOTES} notes, ${ATTACHMENTS} x ${ATTACHMENT_SIZE} B attachments, ${zip.length} B`,
        `  buildExportArchive ${ms(exportMs)}; zip -6 of the same files ${ms(zipMs)}; ratio ${(exportMs / zipMs).toFixed(2)}x`,
        `  importExportArchive ${ms(importMs)} (${result.noteCount} notes, ${result.attachmentCount} attachments, ` +
          `one transaction each); unzip ${ms(unzipMs)}; ratio to zip ${(importMs / zipMs).toFixed(2)}x, ` +
          `to unzip ${(importMs / unzipMs).toFixed(2)}x`,
        `  previewExportArchive ${ms(previewMs)}`,
      ].join("\n"),
    );
    await closeDatabase();
  } finally {
    rmSync(work, { recursive: true, force: true });
    await host.close();
  }
});
