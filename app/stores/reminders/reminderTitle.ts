// The title a fired reminder shows: the note's first line with something on it.
export const reminderTitleLength = 80;

/** The first non-blank line of the plain text, trimmed; a longer line is cut with "…". */
export function reminderTitle(plaintext: string | null | undefined): string {
  const line = (plaintext ?? "")
    .split(/\r\n|\r|\n/)
    .map((l) => l.trim())
    .find((l) => l.length > 0);
  if (line === undefined) return "";
  const chars = Array.from(line);
  return chars.length > reminderTitleLength ? `${chars.slice(0, reminderTitleLength - 1).join("")}…` : line;
}
