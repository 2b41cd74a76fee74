import type { SqlParam } from "./types";

export const blobParamsOutsideTransaction =
  "blob params must be written inside a transaction, not the outer adapter";

/** The outer adapter's statements cannot bind BLOBs; only a transaction's can. */
export function assertNoBlobParams(params: readonly SqlParam[] | undefined): void {
  if (params === undefined) return;
  for (const p of params) {
    if (p instanceof Uint8Array) throw new Error(blobParamsOutsideTransaction);
  }
}
