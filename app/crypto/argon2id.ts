import { argon2id as hashWasmArgon2id } from "hash-wasm";
import type { Argon2Fn } from "./argon2";

/**
 * Argon2id of hash-wasm (WebAssembly, one thread), for code that runs where no host is: Node tools
 * and tests, the fixture page in chromium. The application installs the host's (argon2Host.ts).
 */
export const argon2id: Argon2Fn = async (input) =>
  hashWasmArgon2id({
    password: input.password,
    salt: input.salt,
    memorySize: input.memorySize,
    iterations: input.iterations,
    parallelism: input.parallelism,
    hashLength: input.hashLength,
    outputType: "binary",
  });
