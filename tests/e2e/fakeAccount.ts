// A server account for end-to-end tests: registered at the fake server through the API, and the
// page script that stores it in the running application (its database row and keychain entry).
import { randomUUID } from "node:crypto";
import { ApiClient } from "../../app/api/client";
import { argon2id, completeRegistration, registerWithPassword, setArgon2Fn } from "../../app/crypto";
import type { AccountSession } from "../../app/crypto/accountTypes";
import type { FakeServer } from "../fake-server/server";

/** Registers `email` with `password` at the fake server, with the code it "e-mailed". */
export async function registerAccount(
  server: FakeServer,
  credentials: { email: string; password: string },
): Promise<AccountSession> {
  setArgon2Fn(argon2id);
  const api = new ApiClient(server.apiOrigin, { appVersion: "1.0.5", platform: "desktop" });
  const pending = await registerWithPassword(api, credentials);
  const code = server.state.registrations.get(pending.registrationId)!.code;
  return completeRegistration(api, { ...pending, code });
}

/** A new account with an address made from `label` and the password "pw-<label>". */
export function registerFakeAccount(server: FakeServer, label: string): Promise<AccountSession> {
  return registerAccount(server, { email: `${label}-${randomUUID()}@test.pemra`, password: `pw-${label}` });
}

const bytesArg = (bytes: Uint8Array): string => `new Uint8Array(${JSON.stringify(Array.from(bytes))})`;

/**
 * Page script lines (for `inPage`, with `s` the session controller) that open the account's
 * database, store its row and put its data key in the keychain.
 */
export function storeAccountScript(account: AccountSession): string {
  const { dataKey, server_clock: _clock, ...row } = account;
  return `await s.switchToAccount(${JSON.stringify(account.user_id)});
    const row = ${JSON.stringify({ ...row, encrypted_keypair_seed: undefined, argon2_salt: undefined })};
    row.encrypted_keypair_seed = ${bytesArg(account.encrypted_keypair_seed)};
    row.argon2_salt = ${bytesArg(account.argon2_salt)};
    await s.getDb().transaction((tx) => s.getAccountRepo().withTx(tx).upsert(row));
    await invoke("plugin:keyring|set_secret", {
      service: "app.pemra.desktop", user: "data-key:" + row.user_id, secret: ${bytesArg(dataKey)} });`;
}
