// One page-wide minute tick for every relative time on screen ("5 min ago"). The single timer
// runs only while someone listens.
import { useEffect, useState } from "react";

export const minuteMs = 60_000;

const listeners = new Set<() => void>();
let timer: ReturnType<typeof setInterval> | undefined;

function tick(): void {
  for (const listener of [...listeners]) listener();
}

/** Calls `listener` every minute until the returned function removes it. */
export function addMinuteListener(listener: () => void): () => void {
  listeners.add(listener);
  timer ??= setInterval(tick, minuteMs);
  return () => {
    listeners.delete(listener);
    if (listeners.size === 0 && timer !== undefined) {
      clearInterval(timer);
      timer = undefined;
    }
  };
}

/** Re-renders the component once a minute; returns the number of ticks seen. */
export function useMinuteTick(): number {
  const [ticks, setTicks] = useState(0);
  useEffect(() => addMinuteListener(() => setTicks((n) => n + 1)), []);
  return ticks;
}

/** The time of the mount or of the latest minute tick, whichever came last; `refresh` reads the clock again. */
export function useMinuteNow(): { now: number; refresh: () => void } {
  const [now, setNow] = useState(Date.now);
  useEffect(() => addMinuteListener(() => setNow(Date.now())), []);
  return { now, refresh: () => setNow(Date.now()) };
}
