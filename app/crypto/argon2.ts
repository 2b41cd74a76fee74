// The Argon2id function behind password derivation, installed once at start-up, and the
// parameter bounds that every derivation must meet.

export interface Argon2Input {
  /** Hashed as its UTF-8 bytes, without normalisation. */
  password: string;
  salt: Uint8Array;
  /** KiB. */
  memorySize: number;
  iterations: number;
  parallelism: number;
  hashLength: number;
}

/** Argon2id (version 0x13), no secret key, no associated data; resolves to hashLength raw bytes. */
export type Argon2Fn = (input: Argon2Input) => Promise<Uint8Array>;

export interface Argon2Params {
  /** KiB. */
  memory: number;
  iterations: number;
  parallelism: number;
}

/** What every new password (registration, password change) is derived with. */
export const defaultArgon2Params: Readonly<Argon2Params> = Object.freeze({
  memory: 65_536,
  iterations: 3,
  parallelism: 4,
});

// An existing password is derived with the parameters recorded for it, which at login come from the
// server. A hostile server could send cheap ones and receive an auth secret that is cheap to
// brute-force, or huge ones that exhaust memory, so parameters outside these bounds are refused.
// The floor is the weakest Argon2id pair that OWASP recommends (7 MiB with 5 passes); its other
// pairs (46 MiB/1, 19 MiB/2, 12 MiB/3, 9 MiB/4) all pass.
export const argon2Bounds = Object.freeze({
  minMemory: 7 * 1024,
  maxMemory: 1024 * 1024,
  minIterations: 1,
  maxIterations: 16,
  /** memory x iterations, in KiB-passes. */
  minCost: 7 * 1024 * 5,
  minParallelism: 1,
  maxParallelism: 16,
  minSaltLength: 8,
});

function inRange(value: number, min: number, max: number): boolean {
  return Number.isInteger(value) && value >= min && value <= max;
}

/** Throws a "Refused Argon2 parameters: ..." error when the salt or parameters are outside the bounds. */
export function checkArgon2Params(salt: Uint8Array, params: Argon2Params): void {
  const b = argon2Bounds;
  const refuse = (why: string): never => {
    throw new Error(`Refused Argon2 parameters: ${why}`);
  };
  if (!inRange(params.memory, b.minMemory, b.maxMemory)) {
    refuse(`memory must be an integer from ${b.minMemory} to ${b.maxMemory} KiB, got ${params.memory}`);
  }
  if (!inRange(params.iterations, b.minIterations, b.maxIterations)) {
    refuse(
      `iterations must be an integer from ${b.minIterations} to ${b.maxIterations}, got ${params.iterations}`,
    );
  }
  if (params.memory * params.iterations < b.minCost) {
    refuse(
      `memory x iterations must be at least ${b.minCost} KiB, got ${params.memory} x ${params.iterations}`,
    );
  }
  if (!inRange(params.parallelism, b.minParallelism, b.maxParallelism)) {
    refuse(
      `parallelism must be an integer from ${b.minParallelism} to ${b.maxParallelism}, got ${params.parallelism}`,
    );
  }
  if (salt.length < b.minSaltLength) {
    refuse(`salt must be at least ${b.minSaltLength} bytes, got ${salt.length}`);
  }
}

const notConfigured: Argon2Fn = async () => {
  throw new Error("argon2 not configured: call setArgon2Fn() before deriving keys");
};

let installed: Argon2Fn = notConfigured;

/** Installs the Argon2id function; a later call replaces it. */
export function setArgon2Fn(fn: Argon2Fn): void {
  installed = fn;
}

export function argon2Fn(): Argon2Fn {
  return installed;
}
