import { logger } from "../host/logger";
import type { AccountRow } from "./rows";
import type { DbAdapter } from "./types";

/** What a login, a registration or a password change writes into the account row. */
export type AccountUpsert = Omit<
  AccountRow,
  "last_synced_clock" | "storage_bytes_used" | "storage_bytes_limit" | "local_only"
>;

export type LocalAccountInsert = Pick<AccountRow, "user_id" | "encrypted_keypair_seed">;

const UPSERT =
  "INSERT INTO account (user_id, email, session_token, encrypted_keypair_seed, argon2_salt, argon2_memory, " +
  "argon2_iterations, argon2_parallelism) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(user_id) DO UPDATE SET " +
  "local_only = 0, email = excluded.email, session_token = excluded.session_token, " +
  "encrypted_keypair_seed = excluded.encrypted_keypair_seed, argon2_salt = excluded.argon2_salt, " +
  "argon2_memory = excluded.argon2_memory, argon2_iterations = excluded.argon2_iterations, " +
  "argon2_parallelism = excluded.argon2_parallelism";

const INSERT_LOCAL =
  "INSERT INTO account (user_id, email, session_token, encrypted_keypair_seed, argon2_salt, argon2_memory, " +
  "argon2_iterations, argon2_parallelism, local_only) VALUES (?, '', '', ?, ?, 0, 0, 0, 1)";

/**
 * The one account row of an account's database, and the account's unwrapped data-key set,
 * which lives in memory only (its durable copy is in the credential store).
 */
export class AccountRepository {
  private dataKey: Uint8Array | null = null;

  constructor(readonly db: DbAdapter) {}

  /** This repository on `tx`. A bound repository starts without a data key. */
  withTx(tx: DbAdapter): AccountRepository {
    return tx === this.db ? this : new AccountRepository(tx);
  }

  async get(): Promise<AccountRow | undefined> {
    const rows = await this.db.select<AccountRow>("SELECT * FROM account LIMIT 1");
    return rows[0];
  }

  /**
   * Inserts the account or updates its credentials, turning a local notebook into an ordinary
   * account; the sync clock and storage figures stay. Binds bytes: call it on a bound repository.
   */
  async upsert(row: AccountUpsert): Promise<void> {
    logger.info(`accountRepo.upsert: user_id=${JSON.stringify(row.user_id)}`);
    await this.db.execute(UPSERT, [
      row.user_id,
      row.email,
      row.session_token,
      row.encrypted_keypair_seed,
      row.argon2_salt,
      row.argon2_memory,
      row.argon2_iterations,
      row.argon2_parallelism,
    ]);
  }

  /** Inserts a local notebook's row, in a transaction of its own (or the caller's). */
  async insertLocal(row: LocalAccountInsert): Promise<void> {
    logger.info(`accountRepo.insertLocal: user_id=${JSON.stringify(row.user_id)}`);
    await this.db.transaction(async (tx) => {
      await tx.execute(INSERT_LOCAL, [row.user_id, row.encrypted_keypair_seed, new Uint8Array(0)]);
    });
  }

  /** The clock, and with `storage` the storage figures too, in one statement. */
  async updateSyncClock(clock: number, storage?: { bytesUsed: number; bytesLimit: number }): Promise<void> {
    if (!storage) {
      await this.db.execute("UPDATE account SET last_synced_clock = ?", [clock]);
      return;
    }
    await this.db.execute(
      "UPDATE account SET last_synced_clock = ?, storage_bytes_used = ?, storage_bytes_limit = ?",
      [clock, storage.bytesUsed, storage.bytesLimit],
    );
  }

  async updateStorageUsage(bytesUsed: number, bytesLimit: number): Promise<void> {
    await this.db.execute("UPDATE account SET storage_bytes_used = ?, storage_bytes_limit = ?", [
      bytesUsed,
      bytesLimit,
    ]);
  }

  async clear(): Promise<void> {
    await this.db.execute("DELETE FROM account");
  }

  setDataKey(keySet: Uint8Array): void {
    this.dataKey = keySet;
  }

  getDataKey(): Uint8Array | null {
    return this.dataKey;
  }

  clearDataKey(): void {
    this.dataKey = null;
  }
}
