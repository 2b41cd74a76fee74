import { aeadBackend, aeadOpen, aeadSeal, loadAead, NONCE_SIZE, TAG_SIZE } from "./aead";
import { firstByteText } from "./bytes";
import { randomBytes } from "./random";

// Envelope v2: 0x02, epoch (u16 big-endian), 24-byte nonce, ciphertext, tag. Only v2 is written.
// Envelope v1: 0x01, 24-byte nonce, ciphertext, tag; epoch 0. Still opened for old data.
// The associated data is the context label alone: version and epoch bytes are not authenticated.
export const ENVELOPE_V1 = 0x01;
export const ENVELOPE_V2 = 0x02;
export const MAX_EPOCH = 0xffff;

// Below this libsodium is no faster than the JavaScript cipher, and a small envelope (a wrapped
// key, the account's seed at start-up) is not worth loading its module and memory for: it takes
// whichever cipher is there. Larger ones wait for libsodium. Both give the same bytes.
const libsodiumFrom = 64 * 1024;

async function loadAeadFor(length: number): Promise<void> {
  if (length >= libsodiumFrom) await loadAead();
}

function headerLength(envelope: Uint8Array): number {
  if (envelope.length === 0) throw new Error("Envelope too short: 0 bytes");
  if (envelope[0] === ENVELOPE_V1) return 1;
  if (envelope[0] === ENVELOPE_V2) return 3;
  throw new Error(`Unsupported encryption version: ${firstByteText(envelope)}`);
}

function checkEpoch(epoch: number): void {
  if (!Number.isInteger(epoch) || epoch < 0 || epoch > MAX_EPOCH) throw new Error(`Invalid epoch: ${epoch}`);
}

/** Seals with a given nonce; the public entry point draws a fresh one. */
export function sealEnvelopeWithNonce(
  key: Uint8Array,
  plaintext: Uint8Array,
  context: string,
  epoch: number,
  nonce: Uint8Array,
): Uint8Array {
  checkEpoch(epoch);
  const sealed = aeadSeal(key, nonce, plaintext, context);
  const out = new Uint8Array(3 + NONCE_SIZE + sealed.length);
  out[0] = ENVELOPE_V2;
  out[1] = epoch >> 8;
  out[2] = epoch & 0xff;
  out.set(nonce, 3);
  out.set(sealed, 3 + NONCE_SIZE);
  return out;
}

export async function encryptEnvelope(
  key: Uint8Array,
  plaintext: Uint8Array,
  context: string,
  epoch: number,
): Promise<Uint8Array> {
  checkEpoch(epoch);
  await loadAeadFor(plaintext.length);
  return sealEnvelopeWithNonce(key, plaintext, context, epoch, randomBytes(NONCE_SIZE));
}

/** The header's length, once the envelope is known to be long enough for a nonce and a tag after it. */
function checkedHeader(envelope: Uint8Array): number {
  const header = headerLength(envelope);
  if (envelope.length < header + NONCE_SIZE + TAG_SIZE) {
    throw new Error(`Envelope too short: ${envelope.length} bytes`);
  }
  return header;
}

function openAfter(key: Uint8Array, envelope: Uint8Array, header: number, context: string): Uint8Array {
  const nonce = envelope.subarray(header, header + NONCE_SIZE);
  return aeadOpen(key, nonce, envelope.subarray(header + NONCE_SIZE), context);
}

export async function decryptEnvelope(
  key: Uint8Array,
  envelope: Uint8Array,
  context: string,
): Promise<Uint8Array> {
  const header = checkedHeader(envelope);
  await loadAeadFor(envelope.length);
  return openAfter(key, envelope, header, context);
}

/**
 * `decryptEnvelope` without waiting, for callers that open many small envelopes in a row: the
 * same bytes and errors, or undefined for an envelope that waits for libsodium while it is not
 * loaded (that one goes to `decryptEnvelope`).
 */
export function decryptEnvelopeNow(
  key: Uint8Array,
  envelope: Uint8Array,
  context: string,
): Uint8Array | undefined {
  const header = checkedHeader(envelope);
  if (envelope.length >= libsodiumFrom && aeadBackend() !== "libsodium") return undefined;
  return openAfter(key, envelope, header, context);
}

export function isEnvelope(bytes: Uint8Array): boolean {
  return bytes.length > 0 && (bytes[0] === ENVELOPE_V1 || bytes[0] === ENVELOPE_V2);
}

/** The generation that sealed the envelope: 0 for v1, the big-endian u16 after the version for v2. */
export function envelopeEpoch(envelope: Uint8Array): number {
  const header = headerLength(envelope);
  if (header === 1) return 0;
  if (envelope.length < 3) throw new Error(`Envelope too short: ${envelope.length} bytes`);
  return envelope[1]! * 256 + envelope[2]!;
}
