import { AbortError, abortErrorOf, isAbortError } from "./abort";
import type { Execution } from "./execution";
import type { RetryOptions } from "./types";

export function mergeRetry(base: RetryOptions | undefined, own: RetryOptions | undefined): RetryOptions {
  const out: RetryOptions = {};
  for (const source of [base, own]) {
    if (source?.maxRetries !== undefined) out.maxRetries = source.maxRetries;
    if (source?.retryDelay !== undefined) out.retryDelay = source.retryDelay;
  }
  return out;
}

function delayFor(retry: RetryOptions, index: number): number {
  const d = retry.retryDelay;
  if (d === undefined) return 0;
  return typeof d === "function" ? d(index) : d;
}

function asError(value: unknown): unknown {
  return value instanceof Error ? value : new Error(String(value));
}

/** Waits `ms`; an abort ends the wait at once with the signal's reason. */
export function sleep(ms: number, signal: AbortSignal): Promise<void> {
  if (!(ms > 0)) return Promise.resolve();
  const reasonOf = (): unknown => signal.reason ?? new AbortError();
  if (signal.aborted) return Promise.reject(reasonOf());
  return new Promise((resolve, reject) => {
    const onAbort = (): void => {
      clearTimeout(timer);
      reject(reasonOf());
    };
    const timer = setTimeout(() => {
      signal.removeEventListener("abort", onAbort);
      resolve();
    }, ms);
    signal.addEventListener("abort", onAbort, { once: true });
  });
}

/**
 * Calls `execute` up to 1 + maxRetries times. An abort error is never retried. The first call
 * happens synchronously, so a fresh run has called `execute` by the time its handle is returned.
 */
export async function runAttempts<R>(
  execute: (signal: AbortSignal) => R | PromiseLike<R>,
  retry: RetryOptions,
  signal: AbortSignal,
  exec: Execution<R>,
): Promise<R> {
  const maxRetries = retry.maxRetries ?? 0;
  let last: unknown;
  for (let index = 0; index <= maxRetries; index++) {
    if (signal.aborted) throw abortErrorOf(signal);
    try {
      return await execute(signal);
    } catch (error) {
      if (isAbortError(error)) throw error;
      last = asError(error);
      if (index < maxRetries) {
        exec.transition({ retryCount: index + 1 });
        await sleep(delayFor(retry, index), signal);
      }
    }
  }
  throw last;
}
