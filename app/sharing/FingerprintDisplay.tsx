// A key fingerprint as people compare it aloud: monospaced, centred, and, when it has the usual
// eight groups, on two lines of four. A click selects a line whole, ready to copy.
import type { MouseEvent } from "react";

/** The lines a fingerprint text is shown on: two only for exactly 8 groups between single blanks. */
export function fingerprintLines(text: string): string[] {
  const groups = text.split(" ");
  // A double blank makes an empty group: such a text is not the usual shape and stays whole.
  const twoLines = groups.length === 8 && groups.every((group) => group !== "");
  return twoLines ? [groups.slice(0, 4).join(" "), groups.slice(4).join(" ")] : [text];
}

function selectAll(event: MouseEvent<HTMLElement>): void {
  const selection = window.getSelection();
  if (!selection) return;
  const range = document.createRange();
  range.selectNodeContents(event.currentTarget);
  selection.removeAllRanges();
  selection.addRange(range);
}

export function FingerprintCode({ text }: { text: string }) {
  return (
    <div
      className="ui-mono-5"
      data-fingerprint-line=""
      style={{ color: "var(--color)", textAlign: "center", cursor: "text" }}
      onClick={selectAll}
    >
      {text}
    </div>
  );
}

export function FingerprintDisplay({ text }: { text: string }) {
  return (
    <div style={{ display: "flex", flexDirection: "column", alignItems: "center" }}>
      {fingerprintLines(text).map((line, i) => (
        <FingerprintCode key={i} text={line} />
      ))}
    </div>
  );
}
