import { isThenable, silence } from "./handles";
import type { Row, SchemaIssue, SchemaResult } from "./schema";
import type { TableState } from "./table-state";

function formatIssue(issue: SchemaIssue): string {
  const path = issue.path;
  if (!path || path.length === 0) return issue.message;
  const segments = path.map((s) => String(typeof s === "object" && s !== null ? s.key : s));
  return `${segments.join(".")}: ${issue.message}`;
}

function isCompound(v: unknown): v is object {
  return typeof v === "object" && v !== null;
}

/** Structural equality of plain data: records, lists and dates; everything else by identity. */
export function deepEqual(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (!isCompound(a) || !isCompound(b)) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  if (a instanceof Date || b instanceof Date) {
    return a instanceof Date && b instanceof Date && Object.is(a.getTime(), b.getTime());
  }
  const ka = Object.keys(a);
  if (ka.length !== Object.keys(b).length) return false;
  for (const k of ka) {
    if (!Object.hasOwn(b, k)) return false;
    if (!deepEqual((a as Row)[k], (b as Row)[k])) return false;
  }
  return true;
}

/**
 * Checks a row against its table's schema (schemas only validate: the accepted value must be the
 * row itself) and freezes its top level. The row stored is the one given.
 */
export function prepareRow(ts: TableState, row: Row, validate: boolean, freeze: boolean): Row {
  if (validate) {
    let result: SchemaResult<unknown> | Promise<SchemaResult<unknown>>;
    try {
      result = ts.def.schema["~standard"].validate(row);
    } catch (cause) {
      throw new Error(`tarnlet: ${ts.name}: the schema failed to validate synchronously.`, { cause });
    }
    if (isThenable(result)) {
      silence(result);
      throw new Error(`tarnlet: ${ts.name} has an async schema; ops are synchronous, so it cannot be used.`);
    }
    if (result.issues !== undefined) {
      throw new Error(`tarnlet: invalid row for ${ts.name}: ${result.issues.map(formatIssue).join("; ")}`);
    }
    if (!deepEqual(result.value, row)) {
      throw new Error(
        `tarnlet: ${ts.name}: the schema's output differs from its input. Schemas only validate, so defaults and transforms are not supported.`,
      );
    }
  }
  if (freeze) Object.freeze(row);
  return row;
}
