// Records the account flows hand back to the session controller and the registration screen.

/** A signed-in session with its keys; field names as in the account row. */
export interface AccountSession {
  user_id: string;
  email: string;
  session_token: string;
  encrypted_keypair_seed: Uint8Array;
  argon2_salt: Uint8Array;
  argon2_memory: number;
  argon2_iterations: number;
  argon2_parallelism: number;
  /** The sync position to record. */
  server_clock: number;
  /** The unsealed data-key set. */
  dataKey: Uint8Array;
}

/**
 * Between the two registration steps. Holds the new data key in the clear, so it lives only in
 * the caller's memory and is never stored.
 */
export interface PendingRegistration {
  registrationId: string;
  email: string;
  salt: Uint8Array;
  encryptedKeypairSeed: Uint8Array;
  /** A bare 32-byte key set. */
  dataKey: Uint8Array;
  argon2Memory: number;
  argon2Iterations: number;
  argon2Parallelism: number;
  /** Only when a local notebook is being bound to the new account. */
  userId?: string;
}

/** The keys of an account that exists only on this device. */
export interface LocalNotebookKeys {
  userId: string;
  /** A bare 32-byte key set. */
  dataKey: Uint8Array;
  keypairSeed: Uint8Array;
  /** Present when the keys were just created. */
  encryptedKeypairSeed?: Uint8Array;
}
