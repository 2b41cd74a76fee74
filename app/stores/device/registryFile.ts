// stores/device/: what this device keeps outside the account databases: the credential store, the
// registry of accounts, the device settings file, the device name and the web view's own storage
// (zoom).

// "registry.json" in the application data directory and the updates made to it. Every update is
// one step of the file's own chain: read, apply, write, begun only after the previous step has
// settled, so two updates started together never both start from the same old content.
import { SerialQueue } from "../../db/queue";
import { readAppDataJson, writeAppDataJson } from "./appDataFile";
import {
  accountDbFilename,
  type AccountsRegistry,
  emptyAccountsRegistry,
  markRegistryLoggedOut,
  type RegistryAccount,
  removeRegistryAccount,
  setRegistryActive,
  upsertRegistryAccount,
} from "./accountsRegistry";

export const registryFileName = "registry.json";

// Only the registry's own fields, in the file's key order; the entries are not checked further.
function asRegistry(parsed: unknown): AccountsRegistry {
  if (typeof parsed !== "object" || parsed === null) return emptyAccountsRegistry;
  const { active, accounts } = parsed as { active?: unknown; accounts?: unknown };
  if (!Array.isArray(accounts)) return emptyAccountsRegistry;
  return {
    active: typeof active === "string" ? active : null,
    accounts: accounts.map((a: RegistryAccount) => ({
      user_id: a?.user_id,
      email: a?.email,
      db_filename: a?.db_filename,
      logged_in: a?.logged_in,
    })),
  };
}

export class RegistryFile {
  private readonly chain = new SerialQueue();

  /** Runs `work` once the previous step has settled; resolves or fails with `work`. */
  step<T>(work: () => Promise<T>): Promise<T> {
    return this.chain.run(work);
  }

  /** The registry on disk; the empty one when the file is missing or damaged. */
  async read(): Promise<AccountsRegistry> {
    return asRegistry(await readAppDataJson(registryFileName));
  }

  /** Replaces the file with the registry's JSON text. */
  async write(registry: AccountsRegistry): Promise<void> {
    await writeAppDataJson(registryFileName, { active: registry.active, accounts: registry.accounts });
  }
}

/**
 * Reads, applies `update` and writes, as one step of the file's chain. The caller gets the step's
 * outcome; the chain goes on after a failed step.
 */
export function updateRegistry(
  file: RegistryFile,
  update: (registry: AccountsRegistry) => AccountsRegistry,
): Promise<void> {
  return file.step(async () => file.write(update(await file.read())));
}

/** Records a login (or a registration, a binding, a new local notebook) and makes it active. */
export function recordAccountLogin(
  file: RegistryFile,
  account: { user_id: string; email: string },
): Promise<void> {
  const entry: RegistryAccount = {
    user_id: account.user_id,
    email: account.email,
    db_filename: accountDbFilename(account.user_id),
    logged_in: true,
  };
  return updateRegistry(file, (r) => setRegistryActive(upsertRegistryAccount(r, entry), entry.user_id));
}

export function recordAccountLogout(file: RegistryFile, userId: string): Promise<void> {
  return updateRegistry(file, (r) => markRegistryLoggedOut(r, userId));
}

export function forgetRegistryAccount(file: RegistryFile, userId: string): Promise<void> {
  return updateRegistry(file, (r) => removeRegistryAccount(r, userId));
}
