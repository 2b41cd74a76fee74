import { sqlExecute, sqlSelect } from "./commands";
import { logger } from "../host/logger";
import { migrations as allMigrations, type Migration } from "./migrations";
import { describeError, runTransaction } from "./transaction";

/**
 * Brings the database loaded under `handle` up to date: every migration whose
 * id `_migrations` lacks runs, in ascending order. Ids recorded by a later
 * version are left alone.
 *
 * Each migration's text and the record of its id run as one host transaction,
 * so a migration that fails part-way leaves nothing behind and the next open
 * runs it again from a clean state. (A BEGIN written into one plugin execute
 * would leave a pooled connection inside a transaction when a statement
 * fails.) The first failure ends the run with its error.
 */
export async function runMigrations(
  handle: string,
  migrations: readonly Migration[] = allMigrations,
): Promise<void> {
  await sqlExecute(handle, "CREATE TABLE IF NOT EXISTS _migrations (id INTEGER PRIMARY KEY)", []);
  const rows = await sqlSelect<{ id: number }>(handle, "SELECT id FROM _migrations ORDER BY id", []);
  const applied = new Set(rows.map((r) => r.id));
  const pending = [...migrations].sort((a, b) => a.id - b.id).filter((m) => !applied.has(m.id));
  for (const migration of pending) {
    try {
      await runTransaction(handle, async (tx) => {
        await tx.execute(migration.sql);
        await tx.execute("INSERT INTO _migrations (id) VALUES (?)", [migration.id]);
      });
    } catch (err) {
      logger.error(`db.runMigrations: ${migration.name} failed: ${describeError(err)}`);
      throw err;
    }
  }
  if (pending.length > 0) {
    logger.info(`db.runMigrations: applied ${pending.map((m) => m.name).join(", ")}`);
  }
}
