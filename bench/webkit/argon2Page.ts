// Page code of the WebKitGTK Argon2id benchmarks: the application's Argon2id functions, hash-wasm
// (the page's own, on one thread) and, in the host's page, the host's (its lanes in parallel).
import { defaultArgon2Params, type Argon2Fn } from "../../app/crypto/argon2";
import { hostArgon2id } from "../../app/crypto/argon2Host";
import { argon2id } from "../../app/crypto/argon2id";
import { BENCH_PASSWORD, BENCH_SALT } from "./command";

type Result = { times: number[]; hash: string };

const implementations: Record<string, Argon2Fn> = { wasm: argon2id, host: hostArgon2id };

async function benchArgon2(rounds: number, implementation = "wasm"): Promise<Result> {
  const derive = implementations[implementation]!;
  const times: number[] = [];
  let hash = "";
  for (let i = 0; i < rounds; i++) {
    const start = performance.now();
    const out = await derive({
      password: BENCH_PASSWORD,
      salt: new TextEncoder().encode(BENCH_SALT),
      memorySize: defaultArgon2Params.memory,
      iterations: defaultArgon2Params.iterations,
      parallelism: defaultArgon2Params.parallelism,
      hashLength: 32,
    });
    times.push(performance.now() - start);
    hash = Array.from(out, (b) => b.toString(16).padStart(2, "0")).join("");
  }
  return { times, hash };
}

(window as unknown as { benchArgon2: typeof benchArgon2 }).benchArgon2 = benchArgon2;
