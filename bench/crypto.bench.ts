// Argon2id at the default parameters against the argon2 command, and envelope seal/open of 10 MB
// against libsodium's native XChaCha20-Poly1305. Prints figures and ratios; asserts nothing.
import { it } from "vitest";
import { defaultArgon2Params } from "../app/crypto/argon2";
import { argon2id } from "../app/crypto/argon2id";
import { decryptEnvelope, encryptEnvelope } from "../app/crypto/envelope";
import { randomBytes } from "../app/crypto/random";
import { sodiumBench } from "../tests/crypto/native";
import { argon2CommandBest, BENCH_PASSWORD, BENCH_SALT } from "./webkit/command";

const ROUNDS = 5;
const { memory, iterations, parallelism } = defaultArgon2Params;

async function best(rounds: number, run: () => unknown): Promise<number> {
  let fastest = Infinity;
  for (let i = 0; i < rounds; i++) {
    const start = performance.now();
    await run();
    fastest = Math.min(fastest, performance.now() - start);
  }
  return fastest;
}

it("Argon2id, 64 MiB, t=3, p=4: hash-wasm in Node vs the argon2 command", async () => {
  const ours = await best(ROUNDS, () =>
    argon2id({
      password: BENCH_PASSWORD,
      salt: new TextEncoder().encode(BENCH_SALT),
      memorySize: memory,
      iterations,
      parallelism,
      hashLength: 32,
    }),
  );
  const command = argon2CommandBest(ROUNDS);
  console.log(
    `argon2id default params: hash-wasm (Node) ${ours.toFixed(0)} ms, argon2 command (4 lanes, incl. process start) ` +
      `${command.ms.toFixed(0)} ms, ratio ${(ours / command.ms).toFixed(2)}x the command's time`,
  );
});

it("envelope seal/open of 10 MB vs libsodium native", async () => {
  const size = 10 * 1000 * 1000;
  const key = randomBytes(32);
  const plaintext = randomBytes(size);
  let envelope: Uint8Array = new Uint8Array(0);
  const seal = await best(ROUNDS, async () => {
    envelope = await encryptEnvelope(key, plaintext, "bench", 0);
  });
  const open = await best(ROUNDS, () => decryptEnvelope(key, envelope, "bench"));
  const native = sodiumBench(size, ROUNDS);
  const mbps = (ms: number) => (size / 1e6 / (ms / 1000)).toFixed(0);
  console.log(
    `envelope 10 MB: seal ${seal.toFixed(1)} ms (${mbps(seal)} MB/s), open ${open.toFixed(1)} ms (${mbps(open)} MB/s); ` +
      `libsodium seal ${native.sealMs.toFixed(1)} ms (${mbps(native.sealMs)} MB/s), open ${native.openMs.toFixed(1)} ms ` +
      `(${mbps(native.openMs)} MB/s); throughput ratio seal ${(native.sealMs / seal).toFixed(2)}x, ` +
      `open ${(native.openMs / open).toFixed(2)}x native`,
  );
});
