// Splits the harness's reply stream into frames (a 4-byte little-endian length, then that many
// bytes) as it is read into a buffer that each read overwrites.

/**
 * Returns the function to call with each read (`bytes[0, end)`); `onFrame` gets each frame's
 * payload. A frame that ends in the read that began it is handed out in place (`own` false: it is
 * valid only during the call); one that spans reads is copied into memory of its own as its pieces
 * come (`own` true), and so is a length cut by the end of a read.
 */
export function frameReader(
  onFrame: (payload: Uint8Array, own: boolean) => void,
): (bytes: Uint8Array, end: number) => void {
  const lengthBytes = new Uint8Array(4);
  const lengthView = new DataView(lengthBytes.buffer);
  let lengthHave = 0;
  let assembling: Uint8Array | undefined;
  let assembled = 0;
  return (bytes, end) => {
    let at = 0;
    while (at < end) {
      if (assembling !== undefined) {
        const n = Math.min(end - at, assembling.byteLength - assembled);
        assembling.set(bytes.subarray(at, at + n), assembled);
        assembled += n;
        at += n;
        if (assembled < assembling.byteLength) return;
        const frame = assembling;
        assembling = undefined;
        onFrame(frame, true);
        continue;
      }
      if (lengthHave > 0 || end - at < 4) {
        const n = Math.min(end - at, 4 - lengthHave);
        lengthBytes.set(bytes.subarray(at, at + n), lengthHave);
        lengthHave += n;
        at += n;
        if (lengthHave < 4) return;
        lengthHave = 0;
        const size = lengthView.getUint32(0, true);
        if (size === 0) onFrame(new Uint8Array(0), true);
        else {
          assembling = new Uint8Array(size);
          assembled = 0;
        }
        continue;
      }
      const size = new DataView(bytes.buffer, bytes.byteOffset + at, 4).getUint32(0, true);
      at += 4;
      if (end - at >= size) {
        onFrame(bytes.subarray(at, at + size), false);
        at += size;
      } else {
        assembling = new Uint8Array(size);
        assembled = 0;
      }
    }
  };
}
