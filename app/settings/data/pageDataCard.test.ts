// The Data card over the page's open account: an import that fails part-way still brings what it
// committed into the feed and onto the server. The real host, the page's session, the fake server.
import { existsSync, mkdirSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { strToU8, zipSync } from "fflate";
import { beforeAll, describe, expect, it, vi } from "vitest";

import { hasSecretService } from "../../../tests/unit/desktop/session-bus";
import { loginWithPassword } from "../../crypto";
import { uuidv7 } from "../../crypto/uuid";
import { attachmentEntryName } from "../../docs/exportTypes";
import { fakeServerClient } from "../../stores/notes/notesStoreTestSupport";
import * as session from "../../stores/session/session";
import { i18n, setUpI18n } from "../../ui";
import { drawText } from "../../ui/shownText";
import { createDataCardStore } from "./dataCardStore";
import { pageDataCardDeps } from "./pageDataCard";
import { signedInPageForFile } from "../screen/signedInPageSupport";

const queueDir = path.join(process.env.TMPDIR ?? "/tmp", `pemra-card-${process.pid}-${Date.now()}`);
mkdirSync(queueDir, { recursive: true });
const queue = path.join(queueDir, "queue");
const page = signedInPageForFile({ env: { PEMRA_TEST_DIALOG_QUEUE: queue } });
beforeAll(() => setUpI18n("en"));

/** An archive of one project with three notes, the third carrying an attachment. */
function threeNoteArchive(): string {
  const attachmentId = uuidv7();
  const note = (text: string, createdAt: number, attachments: object[] = []) => ({
    id: uuidv7(),
    document: { content: [{ type: "paragraph", content: [{ type: "text", text }] }] },
    created_at: createdAt,
    attachments,
  });
  const exportJson = {
    version: 2,
    exported_at: "2026-03-07T12:00:00.000Z",
    projects: [
      {
        id: uuidv7(),
        name: "Garden",
        color: "#22c55e",
        notes: [
          note("one", 1),
          note("two", 2),
          note("three", 3, [
            { id: attachmentId, mime_type: "image/png", width: 4, height: 3, filename: null },
          ]),
        ],
      },
    ],
  };
  const file = path.join(queueDir, `garden-${uuidv7()}.zip`);
  writeFileSync(
    file,
    zipSync({
      "export.json": strToU8(JSON.stringify(exportJson)),
      [attachmentEntryName(attachmentId)]: new Uint8Array([7, 7, 7]),
    }),
  );
  return file;
}

describe.skipIf(!hasSecretService())("importing into the open account", () => {
  it("a refused third note keeps the dialog; the first two show in the feed and reach the server", async () => {
    const account = await page.signIn();
    const db = session.getDb();
    // Refuses every new note once two are there; a stored note may still be written again.
    await db.execute(
      "CREATE TRIGGER refuse_third BEFORE INSERT ON notes WHEN NEW.type = 'note' " +
        "AND (SELECT count(*) FROM notes WHERE type = 'note') >= 2 " +
        "AND NOT EXISTS (SELECT 1 FROM notes WHERE id = NEW.id) BEGIN SELECT RAISE(ABORT, 'refused'); END",
    );
    const store = createDataCardStore(pageDataCardDeps);
    writeFileSync(queue, `${JSON.stringify(threeNoteArchive())}\n`);
    store.operations.chooseArchive();
    await vi.waitFor(() => expect(store.get("archive")?.preview.projects).toHaveLength(1));
    vi.spyOn(console, "error").mockImplementation(() => {});
    await expect(store.operations.importChosen([0]).result).rejects.toThrow(/^Import failed: .*refused/);
    const error = store.get("error");
    expect(error === null ? null : drawText(i18n.t, error)).toMatch(/^Import failed: .*refused/);
    expect(store.get("archive")).not.toBeNull();
    await db.execute("DROP TRIGGER refuse_third");

    const imported = await db.select<{ id: string }>(
      "SELECT id FROM notes WHERE type = 'note' ORDER BY created_at",
    );
    const ids = imported.map((r) => r.id);
    expect(ids).toHaveLength(2);
    const feedIds = () =>
      session
        .getFeed("notes")
        .get("state")
        .pages.flatMap((p) => p.notes.map((n) => n.id));
    expect(feedIds()).toEqual(ids);
    const dir = session.getAttachmentsDir();
    expect(existsSync(dir) ? readdirSync(dir) : []).toEqual([]);

    const other = fakeServerClient();
    other.setSessionToken((await loginWithPassword(other, account)).session_token);
    await vi.waitFor(async () => {
      const { entries } = await other.pull({ since: 0 });
      expect(entries.map((e) => (e as { note_id?: string }).note_id)).toEqual(expect.arrayContaining(ids));
    });
  });
});
