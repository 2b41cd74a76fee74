// An account's attachment files through the real host's fs commands.
import { existsSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";

import { uuidv7 } from "../../crypto";
import { dbHostForFile } from "../../db/testHost";
import { accountAttachmentsDir, attachmentFileCallbacks } from "./attachmentFiles";

const { host } = dbHostForFile();

describe("attachment files", () => {
  it("makes the folder on the first write, reads the file back and removes it", async () => {
    const dir = await accountAttachmentsDir(uuidv7());
    const files = attachmentFileCallbacks(dir, { makeFolder: "once", removeOnlyExisting: true });
    const id = uuidv7();
    await files.writeAttachment(id, new Uint8Array([1, 2, 3]));
    expect(await files.readAttachment(id)).toEqual(new Uint8Array([1, 2, 3]));
    await files.deleteAttachment(id);
    expect(existsSync(path.join(dir, id))).toBe(false);
    // A file that is not there: nothing to do.
    await files.deleteAttachment(id);
  });

  it("puts the login database's files under _login", async () => {
    expect(await accountAttachmentsDir(undefined)).toBe(`${host.current.appDataDir}/attachments/_login`);
  });

  it.each(["../escape", "a/b", "", "x".repeat(40)])(
    "refuses the id %j as a file or folder name",
    async (id) => {
      const files = attachmentFileCallbacks(await accountAttachmentsDir(undefined), {
        makeFolder: "always",
        removeOnlyExisting: false,
      });
      await expect(files.writeAttachment(id, new Uint8Array(1))).rejects.toThrow(
        "not a valid id for a file path",
      );
      await expect(files.readAttachment(id)).rejects.toThrow("not a valid id for a file path");
      await expect(files.deleteAttachment(id)).rejects.toThrow("not a valid id for a file path");
      await expect(accountAttachmentsDir(id)).rejects.toThrow("not a valid id for a file path");
    },
  );
});
