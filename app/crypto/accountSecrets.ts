import { argon2Fn, checkArgon2Params } from "./argon2";
import { hkdfLabel } from "./hash";
import { AUTH_LABEL, ENVELOPE_LABEL } from "./labels";

export interface AccountSecrets {
  /** Sent to the server wherever the password is proved. */
  authSecret: Uint8Array;
  /** Opens the account's data-key set; never leaves the device. */
  envelopeKey: Uint8Array;
}

export async function deriveAccountSecrets(
  password: string,
  salt: Uint8Array,
  memory: number,
  iterations: number,
  parallelism: number,
): Promise<AccountSecrets> {
  checkArgon2Params(salt, { memory, iterations, parallelism });
  const hash = await argon2Fn()({
    password,
    salt,
    memorySize: memory,
    iterations,
    parallelism,
    hashLength: 32,
  });
  return { authSecret: hkdfLabel(hash, AUTH_LABEL), envelopeKey: hkdfLabel(hash, ENVELOPE_LABEL) };
}
