// Export and import in the real host: a notebook with two projects, 14 notes and 3 images saved
// from its settings screen into an archive the zip tools accept, then brought into a new account
// of the fake server through the import dialog, once, again (skipped as present), and refused
// when the file is no zip.
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";

import { formatDateYmd } from "../../app/stores/page/formatters";
import { hasSecretService } from "../unit/desktop/session-bus";
import { waitFor } from "./app";
import { devicesForFile, fakeServerForFile } from "./devices";
import { registerFakeAccount } from "./fakeAccount";
import type { Instance } from "./instance";
import { element, pressButton, pressRole, pressText } from "./pageInput";
import { markReleaseNotesSeen, seedLocalNotebook } from "./seed";
import { capture } from "./screenCapture";
import { logInThroughScreen } from "./signInSteps";

/** The next dialog of `device` answers `answer` (a path, or null for a cancel). */
function answerDialog(device: Instance, answer: string | null) {
  writeFileSync(device.dialogQueue, `${JSON.stringify(answer)}\n`);
}

/** What the device's dialogs were asked, oldest first. */
const dialogRequests = (device: Instance) =>
  existsSync(`${device.dialogQueue}.requests`)
    ? readFileSync(`${device.dialogQueue}.requests`, "utf8")
        .split("\n")
        .filter(Boolean)
        .map((line) => JSON.parse(line) as Record<string, unknown>)
    : [];

const dialogOpen = (device: Instance) =>
  device.inPage<boolean>(`return document.querySelector('[role="dialog"]') !== null;`);

/** The row texts of the import dialog's list. */
const importRows = (device: Instance) =>
  device.inPage<string[]>(
    `return [...document.querySelectorAll('[role="dialog"] [role="checkbox"]')].map((r) => r.textContent);`,
  );

describe.skipIf(!hasSecretService())("export and import in the real host", () => {
  const devices = devicesForFile();
  const fake = fakeServerForFile(devices);

  it("exports two projects with their notes and images, and a new account imports them once", async () => {
    const server = fake.current;
    const exporter = await devices.create({ name: "exporter" });
    await seedLocalNotebook(exporter, {
      notes: 14,
      projects: ["Work", "Home"],
      personalNotes: false,
      attachments: 3,
      images: true,
    });
    await markReleaseNotesSeen(exporter);
    await exporter.start();
    await pressText(exporter, "Settings");
    await exporter.waitForText("Export");
    await capture(exporter, "settings-local");
    const archive = path.join(exporter.profile.root, "saved.zip");
    answerDialog(exporter, archive);
    await pressButton(exporter, "Export");
    await waitFor("the archive", async () => (existsSync(archive) ? true : undefined));
    // The button is enabled again once the file is written.
    await element(exporter, "//button[normalize-space()='Export' and not(@disabled)]");
    expect(dialogRequests(exporter)).toEqual([
      expect.objectContaining({
        defaultPath: `pemra-export-${formatDateYmd(new Date())}.zip`,
        filters: [{ name: "Pemra Export", extensions: ["zip"] }],
      }),
    ]);
    const listing = execFileSync("unzip", ["-l", archive], { encoding: "utf8" });
    const names = listing.split("\n").flatMap((line) => /\s(\S+)$/.exec(line.trim())?.slice(1) ?? []);
    const entries = names.filter((n) => n === "export.json" || n.startsWith("attachments/"));
    expect(entries[0]).toBe("export.json");
    expect(entries).toHaveLength(4);
    execFileSync("python3", ["-m", "zipfile", "-t", archive]);

    const account = await registerFakeAccount(server, "importer");
    const importer = await devices.start({ name: "importer" });
    await logInThroughScreen(importer, account.email, "pw-importer");
    await pressText(importer, "Settings");

    answerDialog(importer, archive);
    await pressButton(importer, "Import");
    await importer.waitForText("Import Notes");
    await capture(importer, "import");
    expect(await importRows(importer)).toEqual([
      "✓Personal Notes0 notes",
      "✓Work7 notes, 2 attachments",
      "✓Home7 notes, 1 attachment",
    ]);
    await pressRole(importer, "checkbox", "Personal Notes");
    await pressButton(importer, "Import (2)");
    await importer.waitForText("Imported 2 projects, 14 notes, 3 attachments.");
    await capture(importer, "import-done");
    expect(await dialogOpen(importer)).toBe(false);
    // The Storage card follows once the imported notes and images are on the server.
    await importer.waitForText("KB of 1.0 GB used");

    // The imported notes and images are the account's: each project's notes in its feed with
    // their pictures drawn from the account's own files, and all of them on the server.
    for (const [project, notes, images] of [
      ["Work", [1, 3, 5, 7, 9, 11, 13], 2],
      ["Home", [2, 4, 6, 8, 10, 12, 14], 1],
    ] as const) {
      await pressText(importer, project);
      await waitFor(`the notes and images of ${project}`, async () => {
        const shown = await importer.inPage<{ texts: string[]; images: number }>(
          `const cards = [...document.querySelectorAll("[data-note-id]")];
           return {
             texts: cards.map((c) => (/Note \\d+/.exec(c.textContent) ?? [""])[0]),
             images: cards.flatMap((c) => [...c.querySelectorAll("img")]).filter((i) => i.naturalWidth > 0).length,
           };`,
        );
        const expected = notes.map((n) => `Note ${n}`);
        return [...shown.texts].sort().join() === [...expected].sort().join() && shown.images === images
          ? true
          : undefined;
      });
    }
    await waitFor("the imported notes and images on the server", async () => {
      const notes = [...server.state.notes.values()].filter(
        (n) => n.owner_user_id === account.user_id && n.note_type === "note",
      );
      const images = [...server.state.attachments.values()].filter(
        (a) => a.uploader === account.user_id && a.complete,
      );
      return notes.length === 14 && images.length === 3 ? true : undefined;
    });
    await pressText(importer, "Settings");

    answerDialog(importer, archive);
    await pressButton(importer, "Import");
    await importer.waitForText("Import Notes");
    await pressRole(importer, "checkbox", "Personal Notes");
    await pressButton(importer, "Import (2)");
    await importer.waitForText("Skipped 14 notes, 2 projects, 3 attachments (already present).");

    const notZip = path.join(importer.profile.root, "notes.zip");
    writeFileSync(notZip, "these are not the notes you are looking for");
    answerDialog(importer, notZip);
    await pressButton(importer, "Import");
    await importer.waitForText("Invalid export file.");
    await capture(importer, "import-invalid");
    expect(await dialogOpen(importer)).toBe(false);
  });
});
