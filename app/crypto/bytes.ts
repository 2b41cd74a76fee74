const encoder = new TextEncoder();

export function utf8(text: string): Uint8Array {
  return encoder.encode(text);
}

export function concatBytes(...parts: Uint8Array[]): Uint8Array {
  return joinBytes(parts);
}

/** The parts one after another; takes a list, so any number of parts fits (no argument spread). */
export function joinBytes(parts: readonly Uint8Array[]): Uint8Array {
  let length = 0;
  for (const part of parts) length += part.length;
  const out = new Uint8Array(length);
  let offset = 0;
  for (const part of parts) {
    out.set(part, offset);
    offset += part.length;
  }
  return out;
}

/**
 * Whether the two hold the same bytes. Not in constant time: never for checking a secret against
 * outside input.
 */
export function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  return a.length === b.length && a.every((byte, i) => byte === b[i]);
}

/** The first byte as it appears in error texts; an empty input has none. */
export function firstByteText(bytes: Uint8Array): string {
  return bytes.length > 0 ? String(bytes[0]) : "none";
}
