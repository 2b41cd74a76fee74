// Login, registration, password change and account deletion: the password becomes the auth
// secret that the server checks and the envelope key that opens the data-key set; every key
// reaches the server only sealed. The flows keep no state; the session controller stores what
// they return.
import { ApiClient } from "../api/client";
import type { ChangePasswordRequest, RegisterRequest } from "../api/api-types";
import { errorMessage } from "../api/errors";
import { logger } from "../host/logger";
import type { AccountRow } from "../db/rows";
import { deriveAccountSecrets } from "./accountSecrets";
import type { AccountSession, LocalNotebookKeys, PendingRegistration } from "./accountTypes";
import { defaultArgon2Params } from "./argon2";
import { unwrapUnderDataKey, wrapUnderDataKey } from "./dataKey";
import { applySessionDeviceName } from "./deviceName";
import { decryptEnvelope, encryptEnvelope } from "./envelope";
import { buildPublicKeyBundle } from "./identity";
import { appendKeyGeneration } from "./keySet";
import { DEVICE_NAME_LABEL, ENVELOPE_LABEL, KEYPAIR_SEED_LABEL } from "./labels";
import { randomKey, randomSalt } from "./random";

export interface LoginInput {
  email: string;
  password: string;
  deviceName?: string | null;
}

export interface RegisterInput {
  email: string;
  password: string;
  local?: LocalNotebookKeys | null;
}

export type CompleteRegistrationInput = PendingRegistration & { code: string; deviceName?: string | null };

export interface ChangePasswordInput {
  currentPassword: string;
  newPassword: string;
  account: AccountRow;
  dataKey: Uint8Array;
  rotate?: boolean;
  deviceName?: string | null;
}

export interface DeleteAccountInput {
  password: string;
  account: AccountRow;
}

function deriveForRow(password: string, account: AccountRow) {
  return deriveAccountSecrets(
    password,
    account.argon2_salt,
    account.argon2_memory,
    account.argon2_iterations,
    account.argon2_parallelism,
  );
}

/**
 * Ends a session that the server opened but this device will not use, with a client of its own:
 * the caller's client keeps its token and its socket (whose session must not be the one ended).
 * Best effort: a failure is logged and forgotten.
 */
async function abandonSession(api: ApiClient, token: string): Promise<void> {
  const once = new ApiClient(api.baseUrl, {
    fetch: api.fetch,
    sessionToken: token,
    appVersion: api.appVersion,
    platform: api.platform,
  });
  try {
    await once.logout();
  } catch (err) {
    logger.warn(`account.loginWithPassword: logout of the unused session failed: ${errorMessage(err)}`);
  }
}

export async function loginWithPassword(api: ApiClient, input: LoginInput): Promise<AccountSession> {
  const salt = await api.getSalt(input.email);
  const secrets = await deriveAccountSecrets(
    input.password,
    salt.salt,
    salt.memory,
    salt.iterations,
    salt.parallelism,
  );
  const reply = await api.login({ email: input.email, auth_secret: secrets.authSecret });
  let dataKey: Uint8Array;
  try {
    // The envelope's epoch is not consulted: the whole set is always sealed at epoch 0.
    dataKey = await decryptEnvelope(secrets.envelopeKey, reply.encrypted_data_key, ENVELOPE_LABEL);
    // Only a test that the set opens the seed; the seed itself is not needed here.
    await unwrapUnderDataKey(dataKey, reply.encrypted_keypair_seed, KEYPAIR_SEED_LABEL);
  } catch (err) {
    await abandonSession(api, reply.session_token);
    throw err;
  }
  await applySessionDeviceName(api, reply.session_token, dataKey, input.deviceName);
  return {
    user_id: reply.user_id,
    email: input.email,
    session_token: reply.session_token,
    encrypted_keypair_seed: reply.encrypted_keypair_seed,
    argon2_salt: salt.salt,
    argon2_memory: salt.memory,
    argon2_iterations: salt.iterations,
    argon2_parallelism: salt.parallelism,
    server_clock: reply.server_clock,
    dataKey,
  };
}

/** First registration step: the server e-mails a code; nothing is stored. */
export async function registerWithPassword(
  api: ApiClient,
  input: RegisterInput,
): Promise<PendingRegistration> {
  const local = input.local ?? null;
  const salt = randomSalt();
  const dataKey = local ? local.dataKey : randomKey();
  const seed = local ? local.keypairSeed : randomKey();
  const { memory, iterations, parallelism } = defaultArgon2Params;
  const secrets = await deriveAccountSecrets(input.password, salt, memory, iterations, parallelism);
  const encryptedKeypairSeed = await encryptEnvelope(dataKey, seed, KEYPAIR_SEED_LABEL, 0);
  // Members in the order the server's codec expects.
  const body: RegisterRequest = {
    email: input.email,
    auth_secret: secrets.authSecret,
    argon2_salt: salt,
    argon2_memory: memory,
    argon2_iterations: iterations,
    argon2_parallelism: parallelism,
    public_key: buildPublicKeyBundle(seed),
    encrypted_data_key: await encryptEnvelope(secrets.envelopeKey, dataKey, ENVELOPE_LABEL, 0),
    encrypted_keypair_seed: encryptedKeypairSeed,
  };
  if (local) body.user_id = local.userId;
  const reply = await api.register(body);
  const pending: PendingRegistration = {
    registrationId: reply.registration_id,
    email: input.email,
    salt,
    encryptedKeypairSeed,
    dataKey,
    argon2Memory: memory,
    argon2Iterations: iterations,
    argon2Parallelism: parallelism,
  };
  if (local) pending.userId = local.userId;
  return pending;
}

/** Second registration step: confirms the e-mailed code and signs in. */
export async function completeRegistration(
  api: ApiClient,
  pending: CompleteRegistrationInput,
): Promise<AccountSession> {
  const reply = await api.verifyEmail({ registration_id: pending.registrationId, code: pending.code });
  if (pending.userId !== undefined && reply.user_id !== pending.userId) {
    throw new Error(`The server created account ${reply.user_id}, not ${pending.userId}`);
  }
  await applySessionDeviceName(api, reply.session_token, pending.dataKey, pending.deviceName);
  return {
    user_id: reply.user_id,
    email: pending.email,
    session_token: reply.session_token,
    encrypted_keypair_seed: pending.encryptedKeypairSeed,
    argon2_salt: pending.salt,
    argon2_memory: pending.argon2Memory,
    argon2_iterations: pending.argon2Iterations,
    argon2_parallelism: pending.argon2Parallelism,
    server_clock: 0,
    dataKey: pending.dataKey,
  };
}

/**
 * Re-seals the data-key set under a new password. With `rotate` the account also moves to a new
 * key generation and a new identity in the same server call; every older generation stays in
 * the set, so what was sealed before still opens. On failure the new keys are simply dropped.
 */
export async function changeAccountPassword(
  api: ApiClient,
  input: ChangePasswordInput,
): Promise<AccountSession> {
  const { account } = input;
  const current = await deriveForRow(input.currentPassword, account);
  const newSalt = randomSalt();
  const { memory, iterations, parallelism } = defaultArgon2Params;
  const next = await deriveAccountSecrets(input.newPassword, newSalt, memory, iterations, parallelism);
  const newParams = {
    argon2_salt: newSalt,
    argon2_memory: memory,
    argon2_iterations: iterations,
    argon2_parallelism: parallelism,
  };
  const head = {
    current_auth_secret: current.authSecret,
    new_auth_secret: next.authSecret,
    new_argon2_salt: newSalt,
    new_argon2_memory: memory,
    new_argon2_iterations: iterations,
    new_argon2_parallelism: parallelism,
  };

  if (!input.rotate) {
    await api.changePassword({
      ...head,
      new_encrypted_data_key: await encryptEnvelope(next.envelopeKey, input.dataKey, ENVELOPE_LABEL, 0),
    });
    return {
      user_id: account.user_id,
      email: account.email,
      session_token: account.session_token,
      encrypted_keypair_seed: account.encrypted_keypair_seed,
      ...newParams,
      server_clock: account.last_synced_clock ?? 0,
      dataKey: input.dataKey,
    };
  }

  const newSet = appendKeyGeneration(input.dataKey, randomKey());
  const newSeed = randomKey();
  const newEncryptedSeed = await wrapUnderDataKey(newSet, newSeed, KEYPAIR_SEED_LABEL);
  const rotation: NonNullable<ChangePasswordRequest["rotation"]> = {
    new_encrypted_keypair_seed: newEncryptedSeed,
    new_public_key: buildPublicKeyBundle(newSeed),
    nonce: randomKey(),
  };
  if (input.deviceName) {
    rotation.new_device_name_encrypted = await wrapUnderDataKey(
      newSet,
      new TextEncoder().encode(input.deviceName),
      DEVICE_NAME_LABEL,
    );
  }
  const reply = await api.changePassword({
    ...head,
    new_encrypted_data_key: await encryptEnvelope(next.envelopeKey, newSet, ENVELOPE_LABEL, 0),
    rotation,
  });
  if (!reply || typeof reply.session_token !== "string") {
    throw new Error("Compromise password change did not return a fresh session");
  }
  return {
    user_id: account.user_id,
    email: account.email,
    session_token: reply.session_token,
    encrypted_keypair_seed: newEncryptedSeed,
    ...newParams,
    server_clock: reply.server_clock,
    dataKey: newSet,
  };
}

/** Deletes the account on the server; wiping local data is the caller's. */
export async function deleteAccountWithPassword(api: ApiClient, input: DeleteAccountInput): Promise<void> {
  const secrets = await deriveForRow(input.password, input.account);
  await api.deleteAccount({ auth_secret: secrets.authSecret });
}
