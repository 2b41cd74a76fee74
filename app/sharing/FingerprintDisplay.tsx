// A key fingerprint as people compare it aloud: eight groups of four on two lines of four, centred
// in the monospaced font; any other text on one line. A click selects a whole line (the style's
// user-select: all).
import "./sharing.css";

export interface FingerprintDisplayProps {
  text: string;
}

export function FingerprintDisplay({ text }: FingerprintDisplayProps) {
  const groups = text.split(" ");
  const lines = groups.length === 8 ? [groups.slice(0, 4).join(" "), groups.slice(4).join(" ")] : [text];
  return (
    <div className="sharing-fingerprint">
      {lines.map((line, i) => (
        <div key={i} className="sharing-fingerprint-code">
          {line}
        </div>
      ))}
    </div>
  );
}
