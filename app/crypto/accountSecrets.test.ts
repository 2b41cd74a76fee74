import { readFileSync } from "node:fs";
import { afterEach, describe, expect, it, vi } from "vitest";
import { argon2Command } from "../../tests/crypto/native";
import { deriveAccountSecrets } from "./accountSecrets";
import { argon2Bounds, defaultArgon2Params, setArgon2Fn, type Argon2Fn } from "./argon2";
import { argon2id } from "./argon2id";
import { hkdfLabel, hkdfSha256, sha256 } from "./hash";
import { AUTH_LABEL, ENVELOPE_LABEL } from "./labels";

const hex = (b: Uint8Array) => Buffer.from(b).toString("hex");
const unhex = (s: string) => new Uint8Array(Buffer.from(s, "hex"));
const salt = new TextEncoder().encode("pemra-salt-16byt");
// Small but inside the bounds: the strength floor exactly, on two lanes.
const small = { memory: 7168, iterations: 5, parallelism: 2 };

afterEach(() => setArgon2Fn(argon2id));

describe("HKDF-SHA256 against the RFC 5869 vectors", () => {
  const file = "/usr/lib/python3/dist-packages/cryptography_vectors/KDF/rfc-5869-HKDF-SHA256.txt";
  const cases = readFileSync(file, "utf8")
    .split(/\n(?=COUNT)/)
    .filter((block) => /Hash = SHA-256/.test(block))
    .map((block) => {
      const field = (name: string) =>
        (block.match(new RegExp(`^${name}\\s*=\\s*(\\S*)`, "m")) ?? [])[1] ?? "";
      return {
        count: field("COUNT"),
        ikm: field("IKM"),
        salt: field("salt"),
        info: field("info"),
        L: field("L"),
        okm: field("OKM"),
      };
    });

  it("has the vectors", () => expect(cases.length).toBeGreaterThanOrEqual(3));

  it.each(cases)("case $count", (c) => {
    expect(hex(hkdfSha256(unhex(c.ikm), unhex(c.salt), unhex(c.info), Number(c.L)))).toBe(c.okm);
  });

  it("derives a label's secret with no salt, which is the salt of 32 zero bytes", () => {
    const ikm = unhex("0b".repeat(22));
    expect(hkdfLabel(ikm, AUTH_LABEL)).toEqual(
      hkdfSha256(ikm, new Uint8Array(32), new TextEncoder().encode(AUTH_LABEL), 32),
    );
  });

  it("sha256 of abc", () => {
    expect(hex(sha256(new TextEncoder().encode("abc")))).toBe(
      "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
    );
  });
});

describe("deriveAccountSecrets", () => {
  it("fails before an Argon2 function is installed", async () => {
    vi.resetModules();
    const fresh = await import("./accountSecrets");
    await expect(fresh.deriveAccountSecrets("pw", salt, 7168, 5, 1)).rejects.toThrow(
      "argon2 not configured: call setArgon2Fn() before deriving keys",
    );
  });

  it("passes the password and parameters to the installed function and expands its output twice", async () => {
    const raw = new Uint8Array(32).fill(5);
    const fn = vi.fn<Argon2Fn>(async () => raw.slice());
    setArgon2Fn(fn);
    const secrets = await deriveAccountSecrets("pässword", salt, 65_536, 3, 4);
    expect(fn).toHaveBeenCalledWith({
      password: "pässword",
      salt,
      memorySize: 65_536,
      iterations: 3,
      parallelism: 4,
      hashLength: 32,
    });
    expect(secrets).toEqual({
      authSecret: hkdfLabel(raw, AUTH_LABEL),
      envelopeKey: hkdfLabel(raw, ENVELOPE_LABEL),
    });
    expect(secrets.authSecret).not.toEqual(secrets.envelopeKey);
  });

  it("is deterministic with hash-wasm and passes its errors through", async () => {
    setArgon2Fn(argon2id);
    const a = await deriveAccountSecrets(
      "correct horse",
      salt,
      small.memory,
      small.iterations,
      small.parallelism,
    );
    const b = await deriveAccountSecrets(
      "correct horse",
      salt,
      small.memory,
      small.iterations,
      small.parallelism,
    );
    const c = await deriveAccountSecrets(
      "correct horsf",
      salt,
      small.memory,
      small.iterations,
      small.parallelism,
    );
    expect(a).toEqual(b);
    expect(a.authSecret).not.toEqual(c.authSecret);
    await expect(
      deriveAccountSecrets("", salt, small.memory, small.iterations, small.parallelism),
    ).rejects.toThrow("Password must be specified");
  });

  // A hostile server chooses the parameters at login: cheap ones make the auth secret cheap to
  // brute-force, huge ones exhaust memory.
  it.each([
    [
      "memory below 7 MiB",
      { ...small, memory: 7167, iterations: 16 },
      "memory must be an integer from 7168 to 1048576 KiB, got 7167",
    ],
    [
      "memory above 1 GiB",
      { ...small, memory: 1_048_577 },
      "memory must be an integer from 7168 to 1048576 KiB, got 1048577",
    ],
    ["fractional memory", { ...small, memory: 8192.5 }, "memory must be an integer"],
    ["iterations 0", { ...small, iterations: 0 }, "iterations must be an integer from 1 to 16, got 0"],
    ["iterations 17", { ...small, iterations: 17 }, "iterations must be an integer from 1 to 16, got 17"],
    [
      "memory x passes under the floor",
      { ...small, memory: 8192, iterations: 4 },
      "memory x iterations must be at least 35840 KiB, got 8192 x 4",
    ],
    ["parallelism 0", { ...small, parallelism: 0 }, "parallelism must be an integer from 1 to 16, got 0"],
    ["parallelism 17", { ...small, parallelism: 17 }, "parallelism must be an integer from 1 to 16, got 17"],
    ["a 7-byte salt", { ...small, salt: salt.subarray(0, 7) }, "salt must be at least 8 bytes, got 7"],
  ])("refuses %s before deriving", async (_name, params, message) => {
    const fn = vi.fn<Argon2Fn>(async () => new Uint8Array(32));
    setArgon2Fn(fn);
    const p = { salt, ...params };
    await expect(deriveAccountSecrets("pw", p.salt, p.memory, p.iterations, p.parallelism)).rejects.toThrow(
      `Refused Argon2 parameters: ${message}`,
    );
    expect(fn).not.toHaveBeenCalled();
  });

  it.each([
    [
      "the defaults",
      defaultArgon2Params.memory,
      defaultArgon2Params.iterations,
      defaultArgon2Params.parallelism,
    ],
    ["46 MiB, t=1", 46 * 1024, 1, 1],
    ["19 MiB, t=2", 19 * 1024, 2, 1],
    ["12 MiB, t=3", 12 * 1024, 3, 1],
    ["9 MiB, t=4", 9 * 1024, 4, 1],
    ["7 MiB, t=5", 7 * 1024, 5, 1],
    ["the caps", argon2Bounds.maxMemory, argon2Bounds.maxIterations, argon2Bounds.maxParallelism],
  ])("accepts %s", async (_name, memory, iterations, parallelism) => {
    const fn = vi.fn<Argon2Fn>(async () => new Uint8Array(32));
    setArgon2Fn(fn);
    await deriveAccountSecrets("pw", salt.subarray(0, 8), memory, iterations, parallelism);
    expect(fn).toHaveBeenCalledOnce();
  });
});

describe("hash-wasm Argon2id equals the argon2 command", () => {
  it.each([
    ["the default parameters", "pemra password", 3, 65_536, 4],
    ["a UTF-8 password, small parameters", "pässwörd ✓", 5, 7168, 2],
  ])("%s", async (_name, password, t, kib, p) => {
    const saltText = "saltsaltsalt1234";
    const ours = await argon2id({
      password,
      salt: new TextEncoder().encode(saltText),
      memorySize: kib,
      iterations: t,
      parallelism: p,
      hashLength: 32,
    });
    expect(hex(ours)).toBe(hex(argon2Command(password, saltText, t, kib, p, 32)));
  });
});
