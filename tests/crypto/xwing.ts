// X-Wing composed as its definition reads, from PQClean's ML-KEM-768 and OpenSSL's X25519,
// SHAKE256 and SHA3-256 (through node:crypto): a second implementation of the hybrid KEM that
// shares no code with the application's.
import {
  createHash,
  createPrivateKey,
  createPublicKey,
  diffieHellman,
  generateKeyPairSync,
} from "node:crypto";
import { mlkem768Decapsulate, mlkem768Encapsulate, mlkem768Keygen } from "./pqclean";

const LABEL = Buffer.from("5c2e2f2f5e5c", "hex"); // \.//^\
const X25519_PKCS8 = Buffer.from("302e020100300506032b656e04220420", "hex");
const X25519_SPKI = Buffer.from("302a300506032b656e032100", "hex");
const MLKEM_PUBLIC = 1184;
const MLKEM_CIPHERTEXT = 1088;

const x25519Private = (raw: Uint8Array) =>
  createPrivateKey({ key: Buffer.concat([X25519_PKCS8, raw]), format: "der", type: "pkcs8" });
const x25519Public = (raw: Uint8Array) =>
  createPublicKey({ key: Buffer.concat([X25519_SPKI, raw]), format: "der", type: "spki" });
const rawPublic = (key: ReturnType<typeof createPublicKey>) =>
  new Uint8Array(key.export({ format: "der", type: "spki" }).subarray(X25519_SPKI.length));

function expand(seed: Uint8Array) {
  const expanded = createHash("shake256", { outputLength: 96 }).update(seed).digest();
  const kem = mlkem768Keygen(expanded.subarray(0, 64));
  const x = x25519Private(expanded.subarray(64, 96));
  return { kem, x, xPublic: rawPublic(createPublicKey(x)) };
}

function combine(ssM: Uint8Array, ssX: Uint8Array, ctX: Uint8Array, pkX: Uint8Array): Uint8Array {
  return new Uint8Array(
    createHash("sha3-256")
      .update(Buffer.concat([ssM, ssX, ctX, pkX, LABEL]))
      .digest(),
  );
}

export function xwingPublicKey(seed: Uint8Array): Uint8Array {
  const { kem, xPublic } = expand(seed);
  return new Uint8Array([...kem.publicKey, ...xPublic]);
}

export function xwingEncapsulate(publicKey: Uint8Array): {
  cipherText: Uint8Array;
  sharedSecret: Uint8Array;
} {
  const pkM = publicKey.subarray(0, MLKEM_PUBLIC);
  const pkX = publicKey.subarray(MLKEM_PUBLIC);
  const m = mlkem768Encapsulate(pkM);
  const ephemeral = generateKeyPairSync("x25519");
  const ctX = rawPublic(ephemeral.publicKey);
  const ssX = diffieHellman({ privateKey: ephemeral.privateKey, publicKey: x25519Public(pkX) });
  return {
    cipherText: new Uint8Array([...m.cipherText, ...ctX]),
    sharedSecret: combine(m.sharedSecret, ssX, ctX, pkX),
  };
}

export function xwingDecapsulate(seed: Uint8Array, cipherText: Uint8Array): Uint8Array {
  const { kem, x, xPublic } = expand(seed);
  const ctX = cipherText.subarray(MLKEM_CIPHERTEXT);
  const ssM = mlkem768Decapsulate(cipherText.subarray(0, MLKEM_CIPHERTEXT), kem.secretKey);
  const ssX = diffieHellman({ privateKey: x, publicKey: x25519Public(ctX) });
  return combine(ssM, ssX, ctX, xPublic);
}
