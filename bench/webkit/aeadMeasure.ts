// XChaCha20-Poly1305 of @noble/ciphers (JavaScript) against libsodium's WebAssembly build, the
// same calls in Node and in the web view: best time per operation at 1 KiB, 64 KiB and 10 MB,
// and the first-use load time of the WebAssembly module (both must produce the same bytes); and the
// application's envelopes on 10 MB.
import { xchacha20poly1305 } from "@noble/ciphers/chacha.js";
import { aeadBackend, loadAead } from "../../app/crypto/aead";
import { decryptEnvelope, encryptEnvelope } from "../../app/crypto/envelope";

export const AEAD_SIZES = [1024, 64 * 1024, 10 * 1000 * 1000];

export interface AeadFigure {
  size: number;
  nobleSealMs: number;
  sodiumSealMs: number;
  nobleOpenMs: number;
  sodiumOpenMs: number;
  same: boolean;
}

export interface AeadFigures {
  loadMs: number;
  figures: AeadFigure[];
}

function bytes(n: number, seed: number): Uint8Array {
  const out = new Uint8Array(n);
  let x = seed;
  for (let i = 0; i < n; i++) {
    x = (x * 1103515245 + 12345) >>> 0;
    out[i] = x >>> 24;
  }
  return out;
}

function batch(reps: number, run: () => unknown): number {
  const start = performance.now();
  for (let i = 0; i < reps; i++) run();
  return performance.now() - start;
}

/**
 * Best time per call of `a` and `b`, their batches interleaved so that both meet the same load on
 * a busy machine; a batch is long enough for a 1 ms timer, and two batches of each warm the JIT.
 */
function interleaved(rounds: number, reps: number, a: () => unknown, b: () => unknown): [number, number] {
  for (let i = 0; i < 2; i++) {
    batch(reps, a);
    batch(reps, b);
  }
  let bestA = Infinity;
  let bestB = Infinity;
  for (let r = 0; r < rounds; r++) {
    bestA = Math.min(bestA, batch(reps, a));
    bestB = Math.min(bestB, batch(reps, b));
  }
  return [bestA / reps, bestB / reps];
}

export async function measureAead(rounds: number): Promise<AeadFigures> {
  const start = performance.now();
  const sodium = (await import("libsodium-wrappers")).default;
  await sodium.ready;
  const loadMs = performance.now() - start;
  const key = bytes(32, 1);
  const nonce = bytes(24, 2);
  const ad = new TextEncoder().encode("pemra-note:1");
  const figures: AeadFigure[] = [];
  for (const size of AEAD_SIZES) {
    const plaintext = bytes(size, 3);
    const reps = Math.max(1, Math.round((4 * 1024 * 1024) / size));
    const sealed = sodium.crypto_aead_xchacha20poly1305_ietf_encrypt(plaintext, ad, null, nonce, key);
    const nobleSealed = xchacha20poly1305(key, nonce, ad).encrypt(plaintext);
    const opened = sodium.crypto_aead_xchacha20poly1305_ietf_decrypt(null, nobleSealed, ad, nonce, key);
    const [nobleSealMs, sodiumSealMs] = interleaved(
      rounds,
      reps,
      () => xchacha20poly1305(key, nonce, ad).encrypt(plaintext),
      () => sodium.crypto_aead_xchacha20poly1305_ietf_encrypt(plaintext, ad, null, nonce, key),
    );
    const [nobleOpenMs, sodiumOpenMs] = interleaved(
      rounds,
      reps,
      () => xchacha20poly1305(key, nonce, ad).decrypt(sealed),
      () => sodium.crypto_aead_xchacha20poly1305_ietf_decrypt(null, sealed, ad, nonce, key),
    );
    figures.push({
      size,
      nobleSealMs,
      sodiumSealMs,
      nobleOpenMs,
      sodiumOpenMs,
      same: equal(sealed, nobleSealed) && equal(opened, plaintext),
    });
  }
  return { loadMs, figures };
}

function equal(a: Uint8Array, b: Uint8Array): boolean {
  return a.length === b.length && a.every((v, i) => v === b[i]);
}

export function describeAead(where: string, { loadMs, figures }: AeadFigures): string {
  const lines = figures.map((f) => {
    const label = f.size >= 1e6 ? `${f.size / 1e6} MB` : `${f.size / 1024} KiB`;
    const x = (a: number, b: number) => (a / b).toFixed(2);
    return (
      `  ${label}: seal noble ${f.nobleSealMs.toFixed(3)} ms, libsodium ${f.sodiumSealMs.toFixed(3)} ms ` +
      `(${x(f.nobleSealMs, f.sodiumSealMs)}x faster); open noble ${f.nobleOpenMs.toFixed(3)} ms, libsodium ` +
      `${f.sodiumOpenMs.toFixed(3)} ms (${x(f.nobleOpenMs, f.sodiumOpenMs)}x faster); same bytes: ${f.same ? "yes" : "NO"}`
    );
  });
  return [`XChaCha20-Poly1305 in ${where}; libsodium first-use load ${loadMs.toFixed(0)} ms`, ...lines].join(
    "\n",
  );
}

export interface EnvelopeFigures {
  backend: string;
  sealMs: number;
  openMs: number;
}

/** The application's envelope functions on 10 MB, best of `rounds` (libsodium loaded first). */
export async function measureEnvelope(rounds: number): Promise<EnvelopeFigures> {
  const key = bytes(32, 4);
  const plaintext = bytes(10 * 1000 * 1000, 5);
  await loadAead();
  let sealMs = Infinity;
  let openMs = Infinity;
  for (let r = 0; r < rounds; r++) {
    let start = performance.now();
    const envelope = await encryptEnvelope(key, plaintext, "bench", 0);
    sealMs = Math.min(sealMs, performance.now() - start);
    start = performance.now();
    await decryptEnvelope(key, envelope, "bench");
    openMs = Math.min(openMs, performance.now() - start);
  }
  return { backend: aeadBackend(), sealMs, openMs };
}

export function describeEnvelope(
  where: string,
  ours: EnvelopeFigures,
  native: { sealMs: number; openMs: number },
): string {
  const mbps = (ms: number) => (10 / (ms / 1000)).toFixed(0);
  return (
    `envelope 10 MB in ${where} (${ours.backend}): seal ${ours.sealMs.toFixed(0)} ms (${mbps(ours.sealMs)} MB/s), ` +
    `open ${ours.openMs.toFixed(0)} ms (${mbps(ours.openMs)} MB/s); libsodium native seal ${native.sealMs.toFixed(1)} ms, ` +
    `open ${native.openMs.toFixed(1)} ms; throughput ratio seal ${(native.sealMs / ours.sealMs).toFixed(2)}x, ` +
    `open ${(native.openMs / ours.openMs).toFixed(2)}x native (target >= 0.3x)`
  );
}
