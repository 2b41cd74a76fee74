// Cancelled work fails with an abort error; callers tell it apart by its name alone, so that the
// web view's own abort errors (fetch, timers with signals) count as well.

export class AbortError extends Error {
  override readonly name = "AbortError";
  constructor(message = "Aborted") {
    super(message);
  }
}

export function isAbortError(error: unknown): boolean {
  return typeof error === "object" && error !== null && (error as { name?: unknown }).name === "AbortError";
}

/** The error an aborted signal stands for: its reason when that is an abort error, else a new one. */
export function abortErrorOf(signal: AbortSignal): unknown {
  return isAbortError(signal.reason) ? signal.reason : new AbortError();
}
