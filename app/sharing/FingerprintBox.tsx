// A fingerprint (or the text that stands in for it) in the rounded box the sharing views show it in.
import { FingerprintDisplay } from "./FingerprintDisplay";

export function FingerprintBox({ text }: { text: string }) {
  return (
    <div style={{ padding: "var(--space3)", borderRadius: "var(--radius4)", background: "var(--color3)" }}>
      <FingerprintDisplay text={text} />
    </div>
  );
}
