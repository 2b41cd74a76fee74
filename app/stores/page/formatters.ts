// Texts for figures the screens show: storage sizes and the date in file names.

const KB = 1024;
const MB = KB * 1024;
const GB = MB * 1024;

/** A byte count as "1023 B", "1 KB", "1.5 MB" or "2.0 GB"; "0 B" for a negative or non-finite value. */
export function formatBytes(bytes: number): string {
  if (!Number.isFinite(bytes) || bytes < 0) return "0 B";
  if (bytes < KB) return `${Math.round(bytes)} B`;
  if (bytes < MB) return `${Math.round(bytes / KB)} KB`;
  if (bytes < GB) return `${(bytes / MB).toFixed(1)} MB`;
  return `${(bytes / GB).toFixed(1)} GB`;
}

/** The local date as "YYYY-MM-DD". */
export function formatDateYmd(date: Date): string {
  const pad = (n: number, width: number) => String(n).padStart(width, "0");
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1, 2)}-${pad(date.getDate(), 2)}`;
}
