// The argon2 command (4 lanes, one thread each) at the default parameters, best of a few runs,
// timed with its process start; the reference for the Argon2id benchmarks.
import { spawnSync } from "node:child_process";
import { defaultArgon2Params } from "../../app/crypto/argon2";

export const BENCH_PASSWORD = "benchmark password";
export const BENCH_SALT = "saltsaltsalt1234";

export function argon2CommandBest(rounds: number): { ms: number; hash: string } {
  const { memory, iterations, parallelism } = defaultArgon2Params;
  const args = [
    BENCH_SALT,
    "-id",
    "-t",
    String(iterations),
    "-k",
    String(memory),
    "-p",
    String(parallelism),
    "-r",
  ];
  let best = Infinity;
  let hash = "";
  for (let i = 0; i < rounds; i++) {
    const start = performance.now();
    const run = spawnSync("argon2", args, { input: BENCH_PASSWORD, encoding: "utf8" });
    if (run.status !== 0) throw new Error(`argon2 failed: ${run.stderr}`);
    best = Math.min(best, performance.now() - start);
    hash = run.stdout.trim();
  }
  return { ms: best, hash };
}
