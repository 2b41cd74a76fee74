// stores/files/: the account's files on disk: attachment files and their sweep, images waiting in
// the composer, and the drafts' autosave.

// An account's attachment files: one file per attachment, named by its id, in the account's
// attachments folder. Ids also arrive from the server, so each one is checked before it becomes a
// file name.
import { checkedIdForPath } from "../../api/ids";
import { asBytes, invoke } from "../../host/invoke";
import { appDataPath } from "../device/appDataFile";

/** The attachments folder of an account, or of the login database without a user id. */
export async function accountAttachmentsDir(userId: string | undefined): Promise<string> {
  return appDataPath(`attachments/${userId === undefined ? "_login" : checkedIdForPath(userId)}`);
}

export interface AttachmentFileCallbacks {
  writeAttachment(id: string, bytes: Uint8Array): Promise<void>;
  readAttachment(id: string): Promise<Uint8Array>;
  deleteAttachment(id: string): Promise<void>;
}

export interface AttachmentFileOptions {
  /** "once": the folder is made before the first write only; "always": before every write. */
  makeFolder: "once" | "always";
  /** Remove only a file that exists (a missing one is no failure). */
  removeOnlyExisting: boolean;
}

export function attachmentFileCallbacks(
  dir: string,
  options: AttachmentFileOptions,
): AttachmentFileCallbacks {
  const file = (id: string): string => `${dir}/${checkedIdForPath(id)}`;
  let folderMade = false;
  return {
    async writeAttachment(id, bytes) {
      const path = file(id);
      if (options.makeFolder === "always" || !folderMade) {
        await invoke("plugin:fs|mkdir", { path: dir, options: { recursive: true } });
        folderMade = true;
      }
      await invoke("plugin:fs|write_file", bytes, {
        headers: { path: encodeURIComponent(path), options: "{}" },
      });
    },
    async readAttachment(id) {
      return asBytes(await invoke("plugin:fs|read_file", { path: file(id) }));
    },
    async deleteAttachment(id) {
      const path = file(id);
      if (options.removeOnlyExisting && !(await invoke<boolean>("plugin:fs|exists", { path }))) return;
      await invoke("plugin:fs|remove", { path });
    },
  };
}
