// Runs the second implementations that the crypto tests and benchmarks compare against:
// libsodium (a small C program compiled on first use) and Python's `cryptography`.
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
let sodiumBinary: string | undefined;

const hex = (bytes: Uint8Array): string => Buffer.from(bytes).toString("hex");

/** Compiles sodium_aead.c against libsodium; fails (never skips) when cc or libsodium is missing. */
export function sodiumAeadBinary(): string {
  if (sodiumBinary) return sodiumBinary;
  const flags = execFileSync("pkg-config", ["--cflags", "--libs", "libsodium"], { encoding: "utf8" })
    .trim()
    .split(/\s+/)
    .filter(Boolean);
  const out = join(mkdtempSync(join(tmpdir(), "pemra-sodium-")), "sodium_aead");
  execFileSync("cc", ["-O2", "-o", out, join(here, "sodium_aead.c"), ...flags], { stdio: "pipe" });
  sodiumBinary = out;
  return out;
}

/** libsodium's XChaCha20-Poly1305; null when opening fails. */
export function sodiumAead(
  mode: "seal" | "open",
  key: Uint8Array,
  nonce: Uint8Array,
  aad: Uint8Array,
  input: Uint8Array,
): Uint8Array | null {
  const run = spawnSync(sodiumAeadBinary(), [mode, hex(key), hex(nonce), hex(aad)], {
    input,
    maxBuffer: 64 << 20,
  });
  if (run.status === 2) return null;
  if (run.status !== 0) throw new Error(`sodium_aead ${mode} failed: ${run.stderr.toString()}`);
  return new Uint8Array(run.stdout);
}

export function sodiumBench(bytes: number, rounds: number): { sealMs: number; openMs: number } {
  return JSON.parse(
    execFileSync(sodiumAeadBinary(), ["bench", String(bytes), String(rounds)], { encoding: "utf8" }),
  );
}

export type PyRequest = Record<string, string>;

/**
 * Why Python's `cryptography` cannot serve as the post-quantum oracle here, or undefined when it
 * can: pq_interop.py needs its ML-DSA and ML-KEM (version 47 or later; Debian 12 ships 38).
 */
export function pythonPostQuantumMissing(): string | undefined {
  const run = spawnSync(
    "python3",
    [
      "-c",
      "import cryptography; print(cryptography.__version__)\n" +
        "from cryptography.hazmat.primitives.asymmetric import mldsa, mlkem",
    ],
    { encoding: "utf8" },
  );
  if (run.status === 0) return undefined;
  const version = (run.stdout ?? "").trim();
  const found = run.error
    ? "no python3 on PATH"
    : version
      ? `python3 has cryptography ${version}`
      : "python3 has no cryptography module";
  return `needs Python's cryptography 47 or later (ML-DSA, ML-KEM; Debian 12 has 38): ${found}`;
}

/** Sends requests to pq_interop.py under the first python3 on PATH and returns its replies in order. */
export function pythonInterop(requests: PyRequest[]): Record<string, any>[] {
  const input = requests.map((r) => JSON.stringify(r)).join("\n") + "\n";
  const run = spawnSync("python3", [join(here, "pq_interop.py")], {
    input,
    encoding: "utf8",
    maxBuffer: 64 << 20,
  });
  if (run.status !== 0) throw new Error(`pq_interop.py failed: ${run.stderr}`);
  return run.stdout
    .trim()
    .split("\n")
    .map((line) => JSON.parse(line));
}

export function argon2Command(
  password: string,
  salt: string,
  t: number,
  kib: number,
  p: number,
  length: number,
): Uint8Array {
  const out = execFileSync(
    "argon2",
    [salt, "-id", "-t", String(t), "-k", String(kib), "-p", String(p), "-l", String(length), "-r"],
    {
      input: password,
      encoding: "utf8",
    },
  );
  return new Uint8Array(Buffer.from(out.trim(), "hex"));
}
