// PQClean's ML-KEM-768 and ML-DSA-65 (C code derived from the algorithms' reference
// implementations, compiled to WebAssembly and shipped in the pqclean package): a second
// implementation that needs nothing beyond the project's own packages, so it runs on every
// machine. The module is instantiated here rather than through the package's wrapper so that the
// tests can hand it the random bytes it asks for, which makes its keys, encapsulations and
// signatures comparable with ours byte for byte.
import { randomFillSync } from "node:crypto";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";

interface Exports {
  memory: WebAssembly.Memory;
  malloc(size: number): number;
  free(ptr: number): void;
  PQCLEAN_MLKEM768_CLEAN_crypto_kem_keypair(pk: number, sk: number): number;
  PQCLEAN_MLKEM768_CLEAN_crypto_kem_enc(ct: number, ss: number, pk: number): number;
  PQCLEAN_MLKEM768_CLEAN_crypto_kem_dec(ss: number, ct: number, sk: number): number;
  PQCLEAN_MLDSA65_CLEAN_crypto_sign_keypair(pk: number, sk: number): number;
  PQCLEAN_MLDSA65_CLEAN_crypto_sign_signature(
    sig: number,
    sigLen: number,
    m: number,
    mLen: number,
    sk: number,
  ): number;
  PQCLEAN_MLDSA65_CLEAN_crypto_sign_verify(
    sig: number,
    sigLen: number,
    m: number,
    mLen: number,
    pk: number,
  ): number;
}

const MLKEM768 = { publicKey: 1184, secretKey: 2400, cipherText: 1088, sharedSecret: 32 };
const MLDSA65 = { publicKey: 1952, secretKey: 4032, signature: 3309 };

// Random bytes the next calls draw, one entry per draw; fresh random bytes when none is queued.
const queued: Uint8Array[] = [];
let wasm: Exports | undefined;

function pqclean(): Exports {
  if (wasm) return wasm;
  let file: string;
  try {
    file = createRequire(import.meta.url).resolve("pqclean/wasm/gen/pqclean.wasm");
  } catch {
    throw new Error("the pqclean package is not installed: run npm ci (scripts/setup.sh does)");
  }
  const instance = new WebAssembly.Instance(new WebAssembly.Module(readFileSync(file)), {
    env: {
      PQCLEAN_randombytes(ptr: number, n: number) {
        const out = new Uint8Array(wasm!.memory.buffer, ptr, n);
        const next = queued.shift();
        if (!next) return void randomFillSync(out);
        if (next.length !== n) throw new Error(`PQClean drew ${n} random bytes, ${next.length} were queued`);
        out.set(next);
      },
    },
    wasi_snapshot_preview1: {
      proc_exit(code: number) {
        throw new Error(`PQClean exited with ${code}`);
      },
    },
  });
  wasm = instance.exports as unknown as Exports;
  return wasm;
}

/**
 * Runs `fn` on buffers allocated in the module's memory (the inputs copied in, then room for the
 * outputs), with `random` as the random bytes it draws; frees them after.
 */
function call(
  inputs: Uint8Array[],
  outputSizes: number[],
  random: Uint8Array[],
  fn: (m: Exports, ptrs: number[]) => number,
): { status: number; outputs: Uint8Array[] } {
  const m = pqclean();
  const sizes = [...inputs.map((b) => b.length), ...outputSizes];
  const ptrs = sizes.map((size) => m.malloc(Math.max(size, 1)));
  queued.splice(0, queued.length, ...random);
  try {
    inputs.forEach((b, i) => new Uint8Array(m.memory.buffer, ptrs[i], b.length).set(b));
    const status = fn(m, ptrs);
    if (queued.length) throw new Error(`PQClean left ${queued.length} queued random draws unused`);
    const outputs = outputSizes.map((size, i) =>
      new Uint8Array(m.memory.buffer, ptrs[inputs.length + i], size).slice(),
    );
    return { status, outputs };
  } finally {
    queued.length = 0;
    ptrs.forEach((p) => m.free(p));
  }
}

/** `call` for operations that cannot fail on good input: a non-zero status throws. */
function run(what: string, ...args: Parameters<typeof call>): Uint8Array[] {
  const { status, outputs } = call(...args);
  if (status !== 0) throw new Error(`PQClean ${what} failed (${status})`);
  return outputs;
}

export interface KeyPair {
  publicKey: Uint8Array;
  secretKey: Uint8Array;
}

function keygen(
  what: string,
  sizes: { publicKey: number; secretKey: number },
  seed: Uint8Array,
  fn: (m: Exports, pk: number, sk: number) => number,
): KeyPair {
  const [publicKey, secretKey] = run(what, [], [sizes.publicKey, sizes.secretKey], [seed], (m, [pk, sk]) =>
    fn(m, pk!, sk!),
  );
  return { publicKey: publicKey!, secretKey: secretKey! };
}

/** ML-KEM-768 key generation from the 64-byte seed d ‖ z. */
export const mlkem768Keygen = (seed: Uint8Array): KeyPair =>
  keygen("ML-KEM keygen", MLKEM768, seed, (m, pk, sk) => m.PQCLEAN_MLKEM768_CLEAN_crypto_kem_keypair(pk, sk));

/** ML-KEM-768 encapsulation; fresh randomness unless the 32-byte message m is given. */
export function mlkem768Encapsulate(
  publicKey: Uint8Array,
  m?: Uint8Array,
): { cipherText: Uint8Array; sharedSecret: Uint8Array } {
  const [cipherText, sharedSecret] = run(
    "ML-KEM encapsulation",
    [publicKey],
    [MLKEM768.cipherText, MLKEM768.sharedSecret],
    m ? [m] : [],
    (w, [pk, ct, ss]) => w.PQCLEAN_MLKEM768_CLEAN_crypto_kem_enc(ct!, ss!, pk!),
  );
  return { cipherText: cipherText!, sharedSecret: sharedSecret! };
}

export function mlkem768Decapsulate(cipherText: Uint8Array, secretKey: Uint8Array): Uint8Array {
  const [ss] = run(
    "ML-KEM decapsulation",
    [cipherText, secretKey],
    [MLKEM768.sharedSecret],
    [],
    (m, [ct, sk, out]) => m.PQCLEAN_MLKEM768_CLEAN_crypto_kem_dec(out!, ct!, sk!),
  );
  return ss!;
}

/** ML-DSA-65 key generation from the 32-byte seed ξ. */
export const mldsa65Keygen = (seed: Uint8Array): KeyPair =>
  keygen("ML-DSA keygen", MLDSA65, seed, (m, pk, sk) => m.PQCLEAN_MLDSA65_CLEAN_crypto_sign_keypair(pk, sk));

/** ML-DSA-65 signature (pure, empty context) with the given 32 bytes of hedging randomness. */
export function mldsa65Sign(message: Uint8Array, secretKey: Uint8Array, rnd: Uint8Array): Uint8Array {
  const [sig] = run(
    "ML-DSA signing",
    [message, secretKey],
    [MLDSA65.signature, 4],
    [rnd],
    (m, [msg, sk, out, outLen]) =>
      m.PQCLEAN_MLDSA65_CLEAN_crypto_sign_signature(out!, outLen!, msg!, message.length, sk!),
  );
  return sig!;
}

export function mldsa65Verify(signature: Uint8Array, message: Uint8Array, publicKey: Uint8Array): boolean {
  const { status } = call([signature, message, publicKey], [], [], (m, [sig, msg, pk]) =>
    m.PQCLEAN_MLDSA65_CLEAN_crypto_sign_verify(sig!, signature.length, msg!, message.length, pk!),
  );
  return status === 0;
}
