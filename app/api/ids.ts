// Ids arrive from the server and from other devices; under an id key a text that is not a UUID
// stays text, so nothing guarantees it is safe to build a file name or URL path from it.
import { uuidPattern } from "./wire";

export function isUuid(value: unknown): value is string {
  return typeof value === "string" && uuidPattern.test(value);
}

/**
 * Checks an id before it becomes part of a file path (attachment files, database names):
 * only a UUID text passes, returned unchanged; anything else (such as "../x") throws.
 */
export function checkedIdForPath(id: unknown): string {
  if (isUuid(id)) return id;
  const shown = typeof id === "string" ? JSON.stringify(id.slice(0, 64)) : typeof id;
  throw new Error(`not a valid id for a file path: ${shown}`);
}

/**
 * One path segment of a URL: a UUID passes unchanged, anything else is percent-encoded. An empty,
 * "." or ".." segment is refused: URL parsers treat those (even percent-encoded) as steps up or
 * away, which encoding cannot prevent.
 */
export function pathSegment(value: string): string {
  if (value === "" || value === "." || value === "..") {
    throw new Error(`invalid path parameter: ${JSON.stringify(value)}`);
  }
  return encodeURIComponent(value);
}
