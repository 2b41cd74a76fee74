// Small pieces of statement text and parameters that several repositories write alike.

/** SQLite's order of TEXT keys (bytewise, as UTF-8) for ids, which are ASCII. */
export const compareIds = (a: string, b: string): number => (a < b ? -1 : a > b ? 1 : 0);

/** A boolean as the 0 or 1 a flag column holds. */
export const flag = (on: boolean): number => (on ? 1 : 0);

/** "?,?,?" for `count` parameters. */
export function placeholders(count: number): string {
  return Array.from({ length: count }, () => "?").join(",");
}

/** `group` written `count` times, separated by ", ": "?, ?" or "(?, ?), (?, ?)". */
export function groups(group: string, count: number): string {
  return Array.from({ length: count }, () => group).join(", ");
}
