// The one kind of failure that skips a pulled note version: it cannot be opened or read. Anything
// else (a failing database write above all) must end the pull with the clock unstored, or this
// device would move past a version it never kept.
import { errorMessage } from "../../api/errors";

export class UnreadableVersionError extends Error {
  constructor(cause: unknown) {
    super(errorMessage(cause));
    this.name = "UnreadableVersionError";
  }
}

/** Any failure of reading a version as an `UnreadableVersionError`. */
export function asUnreadable(err: unknown): UnreadableVersionError {
  return err instanceof UnreadableVersionError ? err : new UnreadableVersionError(err);
}

/** Runs `read`, turning any failure into an `UnreadableVersionError`. */
export async function readable<T>(read: () => T | Promise<T>): Promise<T> {
  try {
    return await read();
  } catch (err) {
    throw asUnreadable(err);
  }
}

export const noteDecryptFailedText = (noteId: string): string =>
  `Failed to decrypt a note (${noteId}). It may have been encrypted with a different key.`;
