import type { SqlParam } from "./types";

/**
 * The names of every BLOB column of the schema. Rows come back from the host
 * with byte values as lists of numbers; these columns are turned back into
 * byte arrays by name alone, whatever table or select list they come from.
 */
export const blobColumns: ReadonlySet<string> = new Set([
  "crdt_doc",
  "encrypted_keypair_seed",
  "argon2_salt",
  "encryption_key",
  "invited_by_public_key",
  "encrypted_preview",
  "encrypted_project_key",
  "signature",
  "public_key",
  "payload",
  "entry",
]);

export const blobParamsOutsideTransaction =
  "blob params must be written inside a transaction, not the outer adapter";

/** The outer adapter's statements cannot bind BLOBs; only a transaction's can. */
export function assertNoBlobParams(params: readonly SqlParam[] | undefined): void {
  if (params === undefined) return;
  for (const p of params) {
    if (p instanceof Uint8Array) throw new Error(blobParamsOutsideTransaction);
  }
}

/** Turns the blob columns of each row into byte arrays, in place; returns the same list. */
export function reviveBlobColumns<T extends object>(rows: T[]): T[] {
  for (const row of rows) {
    const record = row as Record<string, unknown>;
    for (const name of Object.keys(record)) {
      if (!blobColumns.has(name)) continue;
      const value = record[name];
      if (value === null || typeof value !== "object" || value instanceof Uint8Array) continue;
      const items = Array.isArray(value) ? value : Object.values(value as Record<string, unknown>);
      record[name] = Uint8Array.from(items as number[]);
    }
  }
  return rows;
}
