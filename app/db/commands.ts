// The host commands the local database sends, typed. Outside a transaction
// statements go to the SQL plugin; inside one, to the host's transaction
// commands, which hold one connection from BEGIN to COMMIT or ROLLBACK and are
// the only road on which byte arrays are bound as BLOBs. A statement that binds enough bytes goes
// in the packed form (`packedStatement.ts`), every other one as JSON. A command after the begin
// that names its place in the transaction (`seq`, from 1) runs only after the ones before it,
// whatever order they reach the host in, so it may be sent without waiting for their replies.
import { invoke } from "../host/invoke";
import { packedPays, packStatement } from "./packedStatement";
import type { SqlParam } from "./types";

/** Number of the application configuration directory among the base directories. */
const appConfigDirectory = 13;

export function sqlLoad(db: string): Promise<string> {
  return invoke<string>("plugin:sql|load", { db });
}

/** Returns the pair [rows affected, last inserted row id]. */
export function sqlExecute(
  db: string,
  query: string,
  values: readonly SqlParam[],
): Promise<[number, number]> {
  return invoke<[number, number]>("plugin:sql|execute", { db, query, values });
}

export function sqlSelect<T>(db: string, query: string, values: readonly SqlParam[]): Promise<T[]> {
  return invoke<T[]>("plugin:sql|select", { db, query, values });
}

/** Closes every database the plugin holds. */
export async function sqlClose(): Promise<void> {
  await invoke("plugin:sql|close", {});
}

export async function txBegin(db: string, txId: number): Promise<void> {
  await invoke("sql_transaction_begin", { db, txId });
}

// Built before anything is sent: a value that cannot be sent throws here, synchronously.
function statementArgs(txId: number, query: string, values: readonly SqlParam[], seq?: number): unknown {
  if (packedPays(values)) return packStatement(txId, query, values, seq);
  return seq === undefined ? { txId, query, values } : { txId, seq, query, values };
}

export function txExecute(
  txId: number,
  query: string,
  values: readonly SqlParam[],
  seq?: number,
): Promise<number> {
  return invoke<number>("sql_transaction_execute", statementArgs(txId, query, values, seq));
}

export function txSelect<T>(
  txId: number,
  query: string,
  values: readonly SqlParam[],
  seq?: number,
): Promise<T[]> {
  return invoke<T[]>("sql_transaction_select", statementArgs(txId, query, values, seq));
}

/** Commits; in its place `seq`, after every statement before it, and only when none failed. */
export async function txCommit(txId: number, seq?: number): Promise<void> {
  await invoke("sql_transaction_commit", seq === undefined ? { txId } : { txId, seq });
}

export async function txRollback(txId: number, seq?: number): Promise<void> {
  await invoke("sql_transaction_rollback", seq === undefined ? { txId } : { txId, seq });
}

export function resolveAppConfigDir(): Promise<string> {
  return invoke<string>("plugin:path|resolve_directory", { directory: appConfigDirectory });
}

export async function removeFile(path: string): Promise<void> {
  await invoke("plugin:fs|remove", { path });
}
