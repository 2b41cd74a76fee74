// The last lines of the page's own log, kept in memory for bug reports. Bounded by line count and
// by UTF-8 bytes; the byte total is kept as lines come and go, never recounted.
import { formatLogArg } from "./logFormat";

export const logRingMaxLines = 200;
/** In UTF-16 code units, as the page's strings count. */
export const logLineMaxChars = 1000;
export const logRingMaxBytes = 262144;

const truncationMarker = "… (truncated)";

export type LogRingLevel = "info" | "warn" | "error";

export interface LogRingLine {
  text: string;
  /** UTF-8 length of `text` plus one for the newline that joins it to the next line. */
  bytes: number;
}

/** The page's one ring, oldest line first; it lives as long as the page. */
export const logRing: { readonly lines: LogRingLine[]; bytes: number } = { lines: [], bytes: 0 };

const encoder = new TextEncoder();

/** Adds one line for one log call. Never fails. */
export function appendLogLine(level: LogRingLevel, args: readonly unknown[]): void {
  let text = `${new Date().toISOString()} ${level.toUpperCase()} ${args.map(formatLogArg).join(" ")}`;
  if (text.length > logLineMaxChars) text = text.slice(0, logLineMaxChars) + truncationMarker;
  const bytes = encoder.encode(text).byteLength + 1;
  logRing.lines.push({ text, bytes });
  logRing.bytes += bytes;
  while (logRing.lines.length > logRingMaxLines || logRing.bytes > logRingMaxBytes) {
    const oldest = logRing.lines.shift();
    if (!oldest) break;
    logRing.bytes -= oldest.bytes;
  }
}

/** Every line, oldest first, joined by newlines; null while the ring is empty. */
export function readLogRing(): string | null {
  return logRing.lines.length === 0 ? null : logRing.lines.map((l) => l.text).join("\n");
}
