import { abortErrorOf } from "./abort";

export interface LaneEntry {
  readonly controller: AbortController;
  readonly promise: Promise<unknown>;
  /** While the entry's run waits for other lanes: their keys. */
  waitingOn: ReadonlySet<string> | undefined;
}

export type Lanes = Map<string, LaneEntry>;

/** Whether `key` is `target` or a lane that waits, directly or through others, for `target`. */
export function leadsTo(lanes: Lanes, key: string, target: string, visited = new Set<string>()): boolean {
  if (key === target) return true;
  visited.add(key);
  for (const next of lanes.get(key)?.waitingOn ?? []) {
    if (!visited.has(next) && leadsTo(lanes, next, target, visited)) return true;
  }
  return false;
}

function allSettledOrAbort(promises: readonly Promise<unknown>[], signal: AbortSignal): Promise<void> {
  return new Promise((resolve, reject) => {
    const onAbort = (): void => reject(abortErrorOf(signal));
    signal.addEventListener("abort", onAbort, { once: true });
    void Promise.allSettled(promises).then(() => {
      signal.removeEventListener("abort", onAbort);
      resolve();
    });
  });
}

/**
 * Waits until none of the listed lanes is busy. With `own` (the waiting call's lane key and
 * entry) it skips its own lane and every lane that is itself waiting for it, so two runs that
 * wait for each other cannot hang. It re-checks after each wave: new runs may have taken the
 * lanes meanwhile.
 */
export async function waitForLanes(
  lanes: Lanes,
  keys: readonly string[],
  signal: AbortSignal,
  own: { key: string; entry: LaneEntry } | undefined,
): Promise<void> {
  try {
    for (;;) {
      if (signal.aborted) throw abortErrorOf(signal);
      const busy = new Map<string, Promise<unknown>>();
      for (const key of keys) {
        const entry = lanes.get(key);
        if (entry === undefined || busy.has(key)) continue;
        if (own !== undefined && leadsTo(lanes, key, own.key)) continue;
        busy.set(key, entry.promise);
      }
      if (busy.size === 0) return;
      if (own !== undefined) own.entry.waitingOn = new Set(busy.keys());
      await allSettledOrAbort([...busy.values()], signal);
    }
  } finally {
    if (own !== undefined) own.entry.waitingOn = undefined;
  }
}
