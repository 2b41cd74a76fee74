import { decryptEnvelope, encryptEnvelope, envelopeEpoch } from "./envelope";
import { keySetGeneration, keySetGenerations } from "./keySet";

/** Seals under the newest generation of the set; the envelope's epoch names that generation. */
export async function wrapUnderDataKey(
  set: Uint8Array,
  plaintext: Uint8Array,
  context: string,
): Promise<Uint8Array> {
  const generation = keySetGenerations(set) - 1;
  const key = generation < 0 ? null : keySetGeneration(set, generation);
  if (key === null) throw new Error("wrapUnderDataKey: empty data-key container");
  return encryptEnvelope(key, plaintext, context, generation);
}

/** Opens with the generation that the envelope's epoch names. */
export async function unwrapUnderDataKey(
  set: Uint8Array,
  envelope: Uint8Array,
  context: string,
): Promise<Uint8Array> {
  const generation = envelopeEpoch(envelope);
  const key = keySetGeneration(set, generation);
  if (key === null) throw new Error(`unwrapUnderDataKey: data_key generation ${generation} not held`);
  return decryptEnvelope(key, envelope, context);
}
