import { op, table, type Row, type SchemaIssue, type StandardSchemaV1, type Transaction } from "../index";

/** A validating schema for tests: `check` returns issues for a bad value, nothing for a good one. */
export function schema<R extends object>(
  check?: (value: R) => SchemaIssue[] | undefined,
): StandardSchemaV1<R, R> {
  return {
    "~standard": {
      version: 1,
      vendor: "test",
      validate: (value: unknown) => {
        const issues = check?.(value as R);
        return issues ? { issues } : { value: value as R };
      },
    },
  };
}

export interface Item extends Row {
  id: unknown;
  status?: unknown;
  n?: number;
  tag?: string;
}

/** The table most tests write: rows by `id`, indexed on `status`. */
export const items = table(schema<Item>(), { key: "id", indexes: { byStatus: ["status"] } });

/** Runs the function it is given inside the transaction. */
export const exec = op((tx: Transaction, fn: (tx: Transaction) => unknown) => fn(tx));

/** Collects reported errors as "source: message". */
export function errorLog(): { log: string[]; onError: (e: unknown, info: { source: string }) => void } {
  const log: string[] = [];
  return { log, onError: (e, info) => log.push(`${info.source}: ${(e as Error).message}`) };
}

/** Lets every queued microtask (and so every flush) run. */
export async function settle(): Promise<void> {
  for (let i = 0; i < 5; i++) await new Promise<void>((r) => setTimeout(r, 0));
}
