// The host services around the export archive: the file dialogs and the whole-file reads and
// writes of the attachments folder and of the archive the user picks.
import { asBytes, invoke } from "../../host/invoke";
import { attachmentFileCallbacks } from "../../stores/files/attachmentFiles";

/** The one filter the archive dialogs offer. */
export const archiveFilters = [{ name: "Pemra Export", extensions: ["zip"] }];

/** The save dialog; the chosen path, or null when the user cancels. */
export async function askSavePath(defaultPath: string): Promise<string | null> {
  return (
    (await invoke<string | null>("plugin:dialog|save", {
      options: { defaultPath, filters: archiveFilters },
    })) ?? null
  );
}

/** The open dialog for one archive; the chosen path, or null when the user cancels. */
export async function askOpenPath(): Promise<string | null> {
  const answer = await invoke<string | string[] | null>("plugin:dialog|open", {
    options: { filters: archiveFilters },
  });
  if (Array.isArray(answer)) return answer[0] ?? null;
  return answer ?? null;
}

export async function readWholeFile(path: string): Promise<Uint8Array> {
  return asBytes(await invoke("plugin:fs|read_file", { path }));
}

export async function writeWholeFile(path: string, bytes: Uint8Array): Promise<void> {
  await invoke("plugin:fs|write_file", bytes, { headers: { path: encodeURIComponent(path), options: "{}" } });
}

/** The attachment files of one folder as the archive's reader, writer and remover want them. */
export function archiveAttachmentFiles(dir: string) {
  const files = attachmentFileCallbacks(dir, { makeFolder: "always", removeOnlyExisting: true });
  return {
    /** The file's bytes, or null when it cannot be read (the archive then lacks them). */
    readAttachment: (id: string): Promise<Uint8Array | null> => files.readAttachment(id).catch(() => null),
    writeAttachment: files.writeAttachment,
    /** A missing file is no error. */
    removeAttachment: files.deleteAttachment,
  };
}
