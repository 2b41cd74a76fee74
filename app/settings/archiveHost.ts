// The host services around the export archive: the file dialogs and the whole-file reads and
// writes of the attachments folder and of the archive the user picks.
import { checkedIdForPath } from "../api/ids";
import { asBytes, invoke } from "../host/invoke";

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
  const file = (id: string): string => `${dir}/${checkedIdForPath(id)}`;
  return {
    /** The file's bytes, or null when it cannot be read (the archive then lacks them). */
    async readAttachment(id: string): Promise<Uint8Array | null> {
      try {
        return await readWholeFile(file(id));
      } catch {
        return null;
      }
    },
    async writeAttachment(id: string, bytes: Uint8Array): Promise<void> {
      await invoke("plugin:fs|mkdir", { path: dir, options: { recursive: true } });
      await writeWholeFile(file(id), bytes);
    },
    /** A missing file is no error. */
    async removeAttachment(id: string): Promise<void> {
      const path = file(id);
      if (await invoke<boolean>("plugin:fs|exists", { path })) await invoke("plugin:fs|remove", { path });
    },
  };
}
