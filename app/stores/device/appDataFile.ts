// Small JSON files in the application data directory (the registry and the device settings). The
// host writes them atomically (a temporary file in the same folder, flushed, then renamed), so a
// crash leaves either the old file or the new one, never a part of either.
import { invoke } from "../../host/invoke";

/** Number of the application data directory among the host's base directories. */
const appDataDirectory = 14;

export async function appDataPath(name: string): Promise<string> {
  const dir = await invoke<string>("plugin:path|resolve_directory", { directory: appDataDirectory });
  return `${dir}/${name}`;
}

/**
 * The parsed JSON of the file, or undefined when it does not exist or is no UTF-8 JSON text. Any
 * other failure (the file is there but cannot be read) propagates: reading it as missing would let
 * the next write replace what it holds.
 */
export async function readAppDataJson(name: string): Promise<unknown> {
  const path = await appDataPath(name);
  if (!(await invoke<boolean>("plugin:fs|exists", { path }))) return undefined;
  const bytes = await invoke<Uint8Array>("plugin:fs|read_text_file", { path });
  try {
    return JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(bytes)) as unknown;
  } catch {
    return undefined;
  }
}

/** Replaces the file (creating it when missing) with the compact JSON text of `value`. */
export async function writeAppDataJson(name: string, value: unknown): Promise<void> {
  const path = await appDataPath(name);
  await invoke("plugin:fs|write_text_file", new TextEncoder().encode(JSON.stringify(value)), {
    headers: { path: encodeURIComponent(path), options: "{}" },
  });
}
