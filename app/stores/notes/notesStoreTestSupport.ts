// Test support: a notes store over a fresh account database of the harness, its attachment files
// in a folder of its own under the harness's app folder (written through the host's fs commands),
// and a record of what it announced. Not part of the product.
import { randomUUID } from "node:crypto";
import { readdirSync } from "node:fs";
import path from "node:path";

import { ApiClient } from "../../api/client";
import { createHostFetch } from "../../api/host-fetch";
import { AccountRepository, openDatabase, type DbAdapter } from "../../db";
import type { dbHostForFile } from "../../db/testHost";
import { asBytes, invoke } from "../../host/invoke";

import type { NotesChange } from "../../sync/appEvents";
import { Keychain } from "../device/keychain";
import { createNotesStore, type NotesStore } from "./notesStore";
import type { NotesStoreApi, NotesStoreDeps } from "./notesStoreTypes";

export const fakeApi = "http://127.0.0.1:3000";

/** An API client on the fake server through the host's HTTP commands. */
export function fakeServerClient(
  options: { token?: string; sessionCheckTimeoutMs?: number; origin?: string } = {},
): ApiClient {
  return new ApiClient(options.origin ?? fakeApi, {
    fetch: createHostFetch((cmd, args, options) => invoke(cmd, args, options)),
    appVersion: "1.0.5",
    platform: "desktop",
    sessionToken: options.token,
    sessionCheckTimeoutMs: options.sessionCheckTimeoutMs,
  });
}

export interface AttachmentFiles {
  dir: string;
  /** The file names in the folder, sorted. */
  names(): string[];
  write(id: string, bytes: Uint8Array): Promise<void>;
  read(id: string): Promise<Uint8Array>;
  remove(id: string): Promise<void>;
}

export async function attachmentFiles(appDataDir: string): Promise<AttachmentFiles> {
  const dir = path.join(appDataDir, `attachments-${randomUUID()}`);
  await invoke("plugin:fs|mkdir", { path: dir, options: { recursive: true } });
  const file = (id: string): string => path.join(dir, id);
  return {
    dir,
    names: () => readdirSync(dir).sort(),
    write: async (id, bytes) => {
      await invoke("plugin:fs|write_file", bytes, {
        headers: { path: encodeURIComponent(file(id)), options: "{}" },
      });
    },
    read: async (id) => asBytes(await invoke("plugin:fs|read_file", { path: file(id) })),
    remove: async (id) => {
      if (await invoke<boolean>("plugin:fs|exists", { path: file(id) }))
        await invoke("plugin:fs|remove", { path: file(id) });
    },
  };
}

export type AccountKind = "local" | "server" | "none";

export interface StoreFixture {
  store: NotesStore;
  db: DbAdapter;
  accountRepo: AccountRepository;
  files: AttachmentFiles;
  /** Every `notesMutated` call, in order. */
  changes: NotesChange[];
  newerVersions: string[];
  sessionInvalid: { count: number };
}

export interface FixtureOptions {
  account?: AccountKind;
  /** The server account's session token ("token-u1" when absent). */
  token?: string;
  userId?: string;
  api?: NotesStoreApi;
  keychain?: NotesStoreDeps["keychain"];
}

export async function storeFixture(
  host: ReturnType<typeof dbHostForFile>,
  options: FixtureOptions = {},
): Promise<StoreFixture> {
  const db = await openDatabase(host.freshFile());
  const accountRepo = new AccountRepository(db);
  const userId = options.userId ?? "u1";
  const kind = options.account ?? "local";
  if (kind === "local")
    await accountRepo.insertLocal({ user_id: userId, encrypted_keypair_seed: new Uint8Array(8) });
  if (kind === "server") {
    await db.transaction((tx) =>
      accountRepo.withTx(tx).upsert({
        user_id: userId,
        email: `${userId}@test.pemra`,
        session_token: options.token ?? "token-u1",
        encrypted_keypair_seed: new Uint8Array(8),
        argon2_salt: new Uint8Array(16),
        argon2_memory: 1,
        argon2_iterations: 1,
        argon2_parallelism: 1,
      }),
    );
  }
  const files = await attachmentFiles(host.host.current.appDataDir);
  const newerVersions: string[] = [];
  const sessionInvalid = { count: 0 };
  const store = createNotesStore({
    db,
    accountRepo,
    api: options.api ?? fakeServerClient(),
    keychain: options.keychain ?? new Keychain(randomUUID()),
    writeAttachment: files.write,
    readAttachment: files.read,
    deleteAttachment: files.remove,
    onNewerVersion: (v) => void newerVersions.push(v),
    onSessionInvalid: () => void sessionInvalid.count++,
  });
  const changes: NotesChange[] = [];
  store.onExecution("notesMutated", (_handle, change) => void changes.push(change));
  return { store, db, accountRepo, files, changes, newerVersions, sessionInvalid };
}
