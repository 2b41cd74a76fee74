// Builds every permanent byte layout and label text from fixed inputs. golden.json holds what this
// produced once; the golden test rebuilds it and compares byte for byte, so any change to a format,
// a label or a derivation shows up as a failure instead of as data that other devices cannot open.
import { deriveAccountSecrets } from "../accountSecrets";
import { setArgon2Fn } from "../argon2";
import { argon2id } from "../argon2id";
import { concatBytes, utf8 } from "../bytes";
import { eciesSealWith } from "../ecies";
import { sealEnvelopeWithNonce } from "../envelope";
import { publicKeyFingerprint } from "../fingerprint";
import { sha256 } from "../hash";
import { buildPublicKeyBundle, deriveXwingSeed } from "../identity";
import { appendKeyGeneration } from "../keySet";
import * as labels from "../labels";
import { signWithSeedUsing } from "../signature";
import { uuidv7From } from "../uuid";

export const hex = (b: Uint8Array): string => Buffer.from(b).toString("hex");

/** Deterministic bytes: SHA-256 of the name, repeated as needed. */
export function fixed(name: string, length: number): Uint8Array {
  const out = new Uint8Array(length);
  for (let i = 0, block = 0; i < length; block++) {
    const chunk = sha256(utf8(`${name}/${block}`));
    out.set(chunk.subarray(0, Math.min(32, length - i)), i);
    i += 32;
  }
  return out;
}

export const noteId = "0190f5e2-1c3a-7b4d-8e9f-0a1b2c3d4e5f";
export const projectId = "0190f5e2-2d4b-7c5e-9fa0-1b2c3d4e5f60";
export const userId = "0190f5e2-3e5c-7d6f-a0b1-2c3d4e5f6071";
export const plaintext = utf8("golden plaintext: ünïcode ✓");
export const seedA = fixed("keypair seed A", 32);
export const seedB = fixed("keypair seed B", 32);
export const dataKey0 = fixed("data key 0", 32);
export const dataKey1 = fixed("data key 1", 32);

/** The sealed box of the grant fixtures: the plaintext sealed to A under the grant label of epoch 3. */
function grantBox(bundleA: Uint8Array): Uint8Array {
  return eciesSealWith(
    bundleA,
    plaintext,
    labels.projectKeyGrantLabel(1, projectId, 3, userId),
    fixed("encapsulation", 64),
    fixed("nonce 3", 24),
  );
}

export async function computeGolden(): Promise<Record<string, string>> {
  setArgon2Fn(argon2id);
  const secrets = await deriveAccountSecrets("golden password", fixed("salt", 16), 7168, 5, 2);
  const bundleA = buildPublicKeyBundle(seedA);
  const bundleB = buildPublicKeyBundle(seedB);
  return {
    labelAuth: labels.AUTH_LABEL,
    labelEnvelope: labels.ENVELOPE_LABEL,
    labelKeypairSeed: labels.KEYPAIR_SEED_LABEL,
    labelDeviceName: labels.DEVICE_NAME_LABEL,
    labelXwingSeed: labels.XWING_SEED_LABEL,
    labelMldsaSeed: labels.MLDSA_SEED_LABEL,
    labelNote: labels.noteLabel(noteId),
    labelAttachment: labels.attachmentLabel(noteId),
    labelAttachmentMetadata: labels.attachmentMetadataLabel(noteId),
    labelProjectKey: labels.projectKeyLabel(projectId, userId),
    labelInvitationPreview: labels.INVITATION_PREVIEW_LABEL,
    labelInvitationProjectKey: labels.INVITATION_PROJECT_KEY_LABEL,
    labelProjectKeyGrant: labels.projectKeyGrantLabel(1, projectId, 3, userId),
    authSecret: hex(secrets.authSecret),
    envelopeKey: hex(secrets.envelopeKey),
    envelopeV2: hex(
      sealEnvelopeWithNonce(dataKey1, plaintext, labels.noteLabel(noteId), 1, fixed("nonce", 24)),
    ),
    dataKeySetEnvelope: hex(
      sealEnvelopeWithNonce(secrets.envelopeKey, dataKey0, labels.ENVELOPE_LABEL, 0, fixed("nonce 2", 24)),
    ),
    keySet: hex(appendKeyGeneration(dataKey0, dataKey1)),
    xwingSeedA: hex(deriveXwingSeed(seedA)),
    bundleA: hex(bundleA),
    fingerprintA: publicKeyFingerprint(bundleA),
    fingerprintB: publicKeyFingerprint(bundleB),
    sealedBox: hex(grantBox(bundleA)),
    signature: hex(signWithSeedUsing(plaintext, seedA, fixed("hedge", 32))),
    // What a grant's signature covers: version 1 and epoch 3 as big-endian u16, the ids, the box.
    grantSignedMessage: hex(
      concatBytes(
        new Uint8Array([0, 1]),
        utf8(projectId),
        new Uint8Array([0, 3]),
        utf8(userId),
        grantBox(bundleA),
      ),
    ),
    uuid: uuidv7From(1_734_300_000_123, fixed("uuid", 10)),
  };
}
