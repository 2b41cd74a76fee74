// A controllable `execute`: every call waits until the test settles it.

export interface PendingCall<P, R> {
  readonly params: P;
  readonly signal: AbortSignal;
  resolve(value: R): void;
  reject(error: unknown): void;
}

export function gate<P, R>(): {
  calls: PendingCall<P, R>[];
  execute: (params: P, signal: AbortSignal) => Promise<R>;
} {
  const calls: PendingCall<P, R>[] = [];
  const execute = (params: P, signal: AbortSignal): Promise<R> =>
    new Promise<R>((resolve, reject) => calls.push({ params, signal, resolve, reject }));
  return { calls, execute };
}

/** Lets every chain of promises settle that does not wait for a timer. */
export async function flush(): Promise<void> {
  for (let i = 0; i < 30; i++) await Promise.resolve();
}

/** The outcome of a promise without letting its failure go unhandled. */
export function outcome<T>(
  p: PromiseLike<T>,
): Promise<{ ok: true; value: T } | { ok: false; error: unknown }> {
  return Promise.resolve(p).then(
    (value) => ({ ok: true as const, value }),
    (error: unknown) => ({ ok: false as const, error }),
  );
}
