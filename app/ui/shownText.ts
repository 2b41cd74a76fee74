// A text a screen keeps to show later: a message as it came (a raised error, the server's words),
// or a key of the text tables with its values. The key is translated when the text is drawn, so a
// shown text follows a switch of the language.
import type { ParseKeys, TFunction } from "i18next";

export type ShownText = { text: string } | { key: ParseKeys; values?: Record<string, string | number> };

export function drawText(t: TFunction, shown: ShownText): string {
  return "key" in shown ? t(shown.key, shown.values ?? {}) : shown.text;
}
