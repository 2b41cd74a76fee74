// Records the account flows hand back to the session controller and the registration screen.
import type { AccountRow } from "../db/rows";

/** A signed-in session with its keys; the fields it shares with the account row are the row's. */
export interface AccountSession extends Pick<
  AccountRow,
  | "user_id"
  | "email"
  | "session_token"
  | "encrypted_keypair_seed"
  | "argon2_salt"
  | "argon2_memory"
  | "argon2_iterations"
  | "argon2_parallelism"
> {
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
