// How the developer request log shows a request or reply body: indented JSON with byte strings,
// big integers and long texts summarised, cut to a bounded length, and session tokens hidden.

export const devBodyMaxChars = 8192;
export const devStringMaxChars = 256;

// The log is shown on screen and may be copied into bug reports: a session token must not be.
const secretKeys: ReadonlySet<string> = new Set(["session_token", "token"]);

export function renderDevBody(value: unknown): string | undefined {
  if (value === undefined) return undefined;
  let text: string | undefined;
  try {
    text = JSON.stringify(
      value,
      function (this: Record<string, unknown>, key: string, replaced: unknown) {
        // `this[key]` is the value before any toJSON (a Node Buffer would otherwise show its bytes).
        const raw = this[key];
        if (typeof raw === "string" && secretKeys.has(key)) return "<redacted>";
        if (raw instanceof Uint8Array) return `Uint8Array(${raw.length})`;
        if (raw instanceof ArrayBuffer) return `ArrayBuffer(${raw.byteLength})`;
        if (typeof raw === "bigint") return `${raw}n`;
        if (typeof raw === "string" && raw.length > devStringMaxChars) {
          return `${raw.slice(0, devStringMaxChars)}… (${raw.length} chars)`;
        }
        return replaced;
      },
      2,
    );
    // JSON has no text for a function or a symbol on its own: show what it is instead.
    text ??= String(value);
  } catch {
    return "<unserializable>";
  }
  return text.length > devBodyMaxChars ? `${text.slice(0, devBodyMaxChars)}… (truncated)` : text;
}
