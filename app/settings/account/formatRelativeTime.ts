// "30 seconds ago", "yesterday", "in 2 hours": how long ago or ahead a moment is, in the
// interface language; a plain date where the platform cannot say it.

const units: readonly [limit: number, seconds: number, unit: Intl.RelativeTimeFormatUnit][] = [
  [60, 1, "second"],
  [3600, 60, "minute"],
  [86400, 3600, "hour"],
  [Infinity, 86400, "day"],
];

// Math.round takes halves towards +∞: -1.5 hours reads as 1 hour ago.
export function formatRelativeTime(locale: string, timeMs: number): string {
  const d = Math.round((timeMs - Date.now()) / 1000);
  const a = Math.abs(d);
  try {
    const format = new Intl.RelativeTimeFormat(locale, { numeric: "auto" });
    const [, seconds, unit] = units.find(([limit]) => a < limit)!;
    return format.format(Math.round(d / seconds), unit);
  } catch {
    try {
      return new Date(timeMs).toLocaleDateString(locale);
    } catch {
      return new Date(timeMs).toISOString().slice(0, 10);
    }
  }
}
