import { invoke } from "../host/invoke";
import type { Argon2Fn } from "./argon2";

/**
 * Argon2id in the host, the function the application installs with setArgon2Fn: the host runs the
 * lanes on threads of their own, which the page cannot (its workers share no memory). The password
 * travels as the body, the one buffer of it the host wipes; this copy is wiped once answered.
 */
export const hostArgon2id: Argon2Fn = async (input) => {
  const password = new TextEncoder().encode(input.password);
  const params = {
    salt: Array.from(input.salt),
    memorySize: input.memorySize,
    iterations: input.iterations,
    parallelism: input.parallelism,
    hashLength: input.hashLength,
  };
  try {
    return await invoke<Uint8Array>("plugin:crypto|argon2id", password, {
      headers: { params: JSON.stringify(params) },
    });
  } finally {
    password.fill(0);
  }
};
