// Base64 text to bytes: the engine's own decoder where it has one, else through atob.

interface Base64Decoding {
  fromBase64?: (text: string) => Uint8Array;
}

export function fromBase64(text: string): Uint8Array {
  const native = (Uint8Array as Base64Decoding).fromBase64;
  if (native) return native(text);
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}
