// The two error types of server calls. Callers recognise failures by type and status
// (404 on a deletion: already gone; 409 on a creation: already there; 429: rate limit or quota).

export class HttpError extends Error {
  override name = "HttpError";
  readonly status: number;
  constructor(message: string, status: number) {
    super(message);
    this.status = status;
  }
}

export class RpcError extends Error {
  override name = "RpcError";
  /** The server's error code as received, "internal" when the reply had none, or "timeout". */
  readonly code: string;
  /** The status the code stands for; 0 for a time-out. */
  readonly status: number;
  constructor(message: string, code: string, status: number) {
    super(message);
    this.code = code;
    this.status = status;
  }
}

export const errorCodeStatus: Readonly<Record<string, number>> = Object.freeze({
  bad_request: 400,
  unauthorized: 401,
  forbidden: 403,
  not_found: 404,
  conflict: 409,
  quota_exceeded: 429,
  internal: 500,
});

/** The status for a server error code; a code outside the table stands for 500. */
export function statusForErrorCode(code: string): number {
  return Object.hasOwn(errorCodeStatus, code) ? (errorCodeStatus[code] as number) : 500;
}

/** An error's message, for values thrown that are not errors as well. */
export function errorMessage(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}
