// A failure as a dialog shows it: the message of a raised error (the server's text or "Request
// failed: <status>"), or the dialog's own text when what was raised is not an error object. The
// own text is kept as its key, so it follows a change of language while it shows.
import type { ParseKeys } from "i18next";

export type FailureText = { text: string } | { key: ParseKeys };

export function failureText(raised: unknown, fallback: ParseKeys): FailureText {
  return raised instanceof Error ? { text: raised.message } : { key: fallback };
}
