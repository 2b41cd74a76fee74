// The account key flows against the fake server, with the real Argon2id.
import { randomUUID } from "node:crypto";
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { ApiClient } from "../../../app/api/client";
import { HttpError } from "../../../app/api/errors";
import type { InvokeFn } from "../../../app/api/host-fetch";
import { logger } from "../../../app/host/logger";
import {
  applySessionDeviceName,
  argon2id,
  buildPublicKeyBundle,
  changeAccountPassword,
  completeRegistration,
  createLocalNotebookKeys,
  decryptEnvelope,
  deleteAccountWithPassword,
  deriveAccountSecrets,
  encryptEnvelope,
  envelopeEpoch,
  ENVELOPE_LABEL,
  KEYPAIR_SEED_LABEL,
  loginWithPassword,
  publicKeyFingerprint,
  randomKey,
  randomSalt,
  registerWithPassword,
  setArgon2Fn,
  unwrapUnderDataKey,
  type AccountSession,
  type Argon2Input,
  type LocalNotebookKeys,
} from "../../../app/crypto";
import type { AccountRow } from "../../../app/db/rows";
import { apiInvoke, clientOn, serverSaw, verificationCode } from "./apiClient";

// Each derivation at the default cost takes about half a second; a busy machine needs the room.
vi.setConfig({ testTimeout: 120_000 });

let invoke: InvokeFn;
let close: () => Promise<unknown>;
const derivations: Omit<Argon2Input, "password" | "salt">[] = [];

beforeAll(async () => {
  ({ invoke, close } = await apiInvoke());
  setArgon2Fn(async (input) => {
    const { password: _p, salt: _s, ...params } = input;
    derivations.push(params);
    return argon2id(input);
  });
});
afterAll(() => close());
afterEach(() => {
  vi.restoreAllMocks();
  derivations.length = 0;
});

const email = () => `flow-${randomUUID()}@test.pemra`;
const client = (token?: string) => clientOn(invoke, token);

async function deviceNameCalls(token: string) {
  return (await serverSaw(token)).filter((r) => r.url.endsWith("/device-name"));
}

async function registered(
  api: ApiClient,
  opts: { deviceName?: string; local?: LocalNotebookKeys } = {},
): Promise<{ address: string; session: AccountSession }> {
  const address = email();
  const pending = await registerWithPassword(api, { email: address, password: "pw-one", local: opts.local });
  const code = await verificationCode(pending.registrationId);
  const session = await completeRegistration(api, { ...pending, code, deviceName: opts.deviceName });
  return { address, session };
}

function rowOf(s: AccountSession, last_synced_clock: number | null = null): AccountRow {
  const { dataKey: _d, server_clock: _c, ...row } = s;
  return { ...row, last_synced_clock, storage_bytes_used: null, storage_bytes_limit: null, local_only: 0 };
}

describe("registration and login", () => {
  it("registers with a device name, and a later login opens the same data key", async () => {
    const api = client();
    const register = vi.spyOn(api, "register");
    const { address, session } = await registered(api, { deviceName: "Work laptop" });

    const body = register.mock.calls[0]![0];
    expect(Object.keys(body)).toEqual([
      "email",
      "auth_secret",
      "argon2_salt",
      "argon2_memory",
      "argon2_iterations",
      "argon2_parallelism",
      "public_key",
      "encrypted_data_key",
      "encrypted_keypair_seed",
    ]);
    expect(body.public_key.length).toBe(3169);
    expect([body.encrypted_data_key[0], envelopeEpoch(body.encrypted_data_key)]).toEqual([2, 0]);
    const secrets = await deriveAccountSecrets("pw-one", body.argon2_salt, 65_536, 3, 4);
    expect(await decryptEnvelope(secrets.envelopeKey, body.encrypted_data_key, ENVELOPE_LABEL)).toEqual(
      session.dataKey,
    );

    expect(session).toMatchObject({ email: address, server_clock: 0, argon2_memory: 65_536 });
    expect([session.argon2_salt.length, session.argon2_iterations, session.argon2_parallelism]).toEqual([
      16, 3, 4,
    ]);
    expect(session.dataKey.length).toBe(32);
    expect(await deviceNameCalls(session.session_token)).toHaveLength(1);
    expect(api.sessionToken).toBe(session.session_token);

    // A login without a device name sends none and leaves the caller's token alone.
    const other = client("caller-token");
    const login = await loginWithPassword(other, { email: address, password: "pw-one", deviceName: "" });
    expect(login.dataKey).toEqual(session.dataKey);
    expect(login.user_id).toBe(session.user_id);
    expect(login.encrypted_keypair_seed).toEqual(session.encrypted_keypair_seed);
    expect(other.sessionToken).toBe("caller-token");
    expect(await deviceNameCalls(login.session_token)).toHaveLength(0);

    const named = await loginWithPassword(client(), {
      email: address,
      password: "pw-one",
      deviceName: "Home",
    });
    expect(await deviceNameCalls(named.session_token)).toHaveLength(1);
  });

  it("a wrong password fails with the server's 401 before any key is opened", async () => {
    const { address } = await registered(client());
    const err = await loginWithPassword(client(), { email: address, password: "wrong" }).catch((e) => e);
    expect(err).toBeInstanceOf(HttpError);
    expect((err as HttpError).status).toBe(401);
  });

  it("a device name that cannot be set is logged and the sign-in goes on", async () => {
    const error = vi.spyOn(logger, "error").mockImplementation(() => {});
    await applySessionDeviceName(client(), "not-a-session", randomKey(), "Desk");
    expect(error.mock.calls[0]![0]).toMatch(/Failed to set session device name: unauthorized/);
  });

  // A server that hands out keys this password cannot open must not be left with a live session.
  it.each([
    ["data key sealed under another key", "badDataKey"],
    ["key-pair seed sealed under another data key", "badSeed"],
  ])("a login whose %s fails and logs the opened session out", async (_name, fault) => {
    const address = email();
    const salt = randomSalt();
    const secrets = await deriveAccountSecrets("pw", salt, 65_536, 3, 4);
    const dataKey = randomKey();
    const seed = randomKey();
    const reg = client();
    const { registration_id } = await reg.register({
      email: address,
      auth_secret: secrets.authSecret,
      argon2_salt: salt,
      argon2_memory: 65_536,
      argon2_iterations: 3,
      argon2_parallelism: 4,
      public_key: buildPublicKeyBundle(seed),
      encrypted_data_key: await encryptEnvelope(
        fault === "badDataKey" ? randomKey() : secrets.envelopeKey,
        dataKey,
        ENVELOPE_LABEL,
        0,
      ),
      encrypted_keypair_seed: await encryptEnvelope(
        fault === "badSeed" ? randomKey() : dataKey,
        seed,
        KEYPAIR_SEED_LABEL,
        0,
      ),
    });
    await reg.verifyEmail({ registration_id, code: await verificationCode(registration_id) });

    const api = client("caller-token");
    const login = vi.spyOn(api, "login");
    await expect(
      loginWithPassword(api, { email: address, password: "pw", deviceName: "Desk" }),
    ).rejects.toThrow("invalid tag");
    const token = (await login.mock.results[0]!.value).session_token as string;
    const seen = await serverSaw(token);
    expect(seen.map((r) => `${r.method} ${r.url} ${r.status}`)).toEqual(["DELETE /v1/auth/session 204"]);
    expect(api.sessionToken).toBe("caller-token");
    expect(await client(token).validateSession()).toBe("invalid");
  });
});

describe("local notebooks", () => {
  it("a notebook's seed opens with its bare data key, and binding it keeps id, key and identity", async () => {
    const local = await createLocalNotebookKeys();
    expect(envelopeEpoch(local.encryptedKeypairSeed!)).toBe(0);
    expect(await unwrapUnderDataKey(local.dataKey, local.encryptedKeypairSeed!, KEYPAIR_SEED_LABEL)).toEqual(
      local.keypairSeed,
    );

    const api = client();
    const register = vi.spyOn(api, "register");
    const { session } = await registered(api, { local });
    const body = register.mock.calls[0]![0];
    expect(body.user_id).toBe(local.userId);
    expect(Object.keys(body).at(-1)).toBe("user_id");
    expect(body.public_key).toEqual(buildPublicKeyBundle(local.keypairSeed));
    expect(session.user_id).toBe(local.userId);
    expect(session.dataKey).toEqual(local.dataKey);
    expect(
      await unwrapUnderDataKey(session.dataKey, session.encrypted_keypair_seed, KEYPAIR_SEED_LABEL),
    ).toEqual(local.keypairSeed);
  });

  it("completing fails when the server created another account than the bound notebook's", async () => {
    const local = await createLocalNotebookKeys();
    const api = client();
    const pending = await registerWithPassword(api, { email: email(), password: "pw", local });
    const other = randomUUID();
    vi.spyOn(api, "verifyEmail").mockResolvedValue({ user_id: other, session_token: "t" });
    await expect(completeRegistration(api, { ...pending, code: "1", deviceName: "D" })).rejects.toThrow(
      `The server created account ${other}, not ${local.userId}`,
    );
  });
});

describe("password change and deletion", () => {
  it("a rotating change on a bare key adds generation 1, a new seed and identity, under the new password", async () => {
    const { address, session } = await registered(client());
    const api = client(session.session_token);
    const change = vi.spyOn(api, "changePassword");
    const rotated = await changeAccountPassword(api, {
      currentPassword: "pw-one",
      newPassword: "pw-two",
      account: rowOf(session),
      dataKey: session.dataKey,
      rotate: true,
      deviceName: "Laptop",
    });
    const body = change.mock.calls[0]![0];
    expect(Object.keys(body)).toEqual([
      "current_auth_secret",
      "new_auth_secret",
      "new_argon2_salt",
      "new_argon2_memory",
      "new_argon2_iterations",
      "new_argon2_parallelism",
      "new_encrypted_data_key",
      "rotation",
    ]);
    expect(Object.keys(body.rotation!)).toEqual([
      "new_encrypted_keypair_seed",
      "new_public_key",
      "nonce",
      "new_device_name_encrypted",
    ]);
    expect(body.rotation!.nonce.length).toBe(32);
    // The device name travels inside the rotation, never as a call of its own.
    expect(await deviceNameCalls(rotated.session_token)).toHaveLength(0);

    expect(rotated.dataKey.length).toBe(65);
    expect(rotated.dataKey.subarray(1, 33)).toEqual(session.dataKey);
    expect(envelopeEpoch(rotated.encrypted_keypair_seed)).toBe(1);
    expect(rotated.session_token).not.toBe(session.session_token);

    const login = await loginWithPassword(client(), { email: address, password: "pw-two" });
    expect(login.dataKey).toEqual(rotated.dataKey);
    const seed = await unwrapUnderDataKey(login.dataKey, login.encrypted_keypair_seed, KEYPAIR_SEED_LABEL);
    const oldSeed = await unwrapUnderDataKey(
      session.dataKey,
      session.encrypted_keypair_seed,
      KEYPAIR_SEED_LABEL,
    );
    expect(publicKeyFingerprint(buildPublicKeyBundle(seed))).not.toBe(
      publicKeyFingerprint(buildPublicKeyBundle(oldSeed)),
    );
    await expect(loginWithPassword(client(), { email: address, password: "pw-one" })).rejects.toMatchObject({
      status: 401,
    });

    // A plain change afterwards re-seals the whole two-generation set and keeps the session.
    const plain = await changeAccountPassword(client(rotated.session_token), {
      currentPassword: "pw-two",
      newPassword: "pw-three",
      account: rowOf(rotated, 17),
      dataKey: rotated.dataKey,
    });
    expect(plain).toMatchObject({ session_token: rotated.session_token, server_clock: 17 });
    expect(plain.encrypted_keypair_seed).toEqual(rotated.encrypted_keypair_seed);
    expect(plain.argon2_salt).not.toEqual(rotated.argon2_salt);
    const again = await loginWithPassword(client(), { email: address, password: "pw-three" });
    expect(again.dataKey).toEqual(rotated.dataKey);
  });

  it("a rotating change whose reply carries no session fails, and nothing is returned", async () => {
    const api = client("t");
    vi.spyOn(api, "changePassword").mockResolvedValue(undefined);
    const account = rowOf({
      user_id: randomUUID(),
      email: email(),
      session_token: "t",
      encrypted_keypair_seed: new Uint8Array(0),
      argon2_salt: randomSalt(),
      argon2_memory: 7168,
      argon2_iterations: 5,
      argon2_parallelism: 1,
      server_clock: 0,
      dataKey: randomKey(),
    });
    await expect(
      changeAccountPassword(api, {
        currentPassword: "a",
        newPassword: "b",
        account,
        dataKey: randomKey(),
        rotate: true,
      }),
    ).rejects.toThrow("Compromise password change did not return a fresh session");
  });

  it("deletion derives with the stored parameters and sends only the auth secret", async () => {
    const address = email();
    const salt = randomSalt();
    const params = { memory: 19_456, iterations: 2, parallelism: 1 };
    const secrets = await deriveAccountSecrets(
      "old-pw",
      salt,
      params.memory,
      params.iterations,
      params.parallelism,
    );
    const dataKey = randomKey();
    const reg = client();
    const { registration_id } = await reg.register({
      email: address,
      auth_secret: secrets.authSecret,
      argon2_salt: salt,
      argon2_memory: params.memory,
      argon2_iterations: params.iterations,
      argon2_parallelism: params.parallelism,
      public_key: buildPublicKeyBundle(randomKey()),
      encrypted_data_key: await encryptEnvelope(secrets.envelopeKey, dataKey, ENVELOPE_LABEL, 0),
      encrypted_keypair_seed: await encryptEnvelope(dataKey, randomKey(), KEYPAIR_SEED_LABEL, 0),
    });
    const { user_id, session_token } = await reg.verifyEmail({
      registration_id,
      code: await verificationCode(registration_id),
    });
    const account: AccountRow = {
      user_id,
      email: address,
      session_token,
      encrypted_keypair_seed: new Uint8Array(0),
      argon2_salt: salt,
      argon2_memory: params.memory,
      argon2_iterations: params.iterations,
      argon2_parallelism: params.parallelism,
      last_synced_clock: null,
      storage_bytes_used: null,
      storage_bytes_limit: null,
      local_only: 0,
    };
    const api = client(session_token);
    await expect(deleteAccountWithPassword(api, { password: "wrong", account })).rejects.toMatchObject({
      status: 401,
    });
    derivations.length = 0;
    const del = vi.spyOn(api, "deleteAccount");
    await deleteAccountWithPassword(api, { password: "old-pw", account });
    expect(derivations).toEqual([{ memorySize: 19_456, iterations: 2, parallelism: 1, hashLength: 32 }]);
    expect(Object.keys(del.mock.calls[0]![0])).toEqual(["auth_secret"]);
    expect(await client(session_token).validateSession()).toBe("invalid");
  });
});
