// Page code of the WebKitGTK Argon2id benchmark: the application's own Argon2id function.
import { defaultArgon2Params } from "../../app/crypto/argon2";
import { argon2id } from "../../app/crypto/argon2id";
import { BENCH_PASSWORD, BENCH_SALT } from "./command";

type Result = { times: number[]; hash: string };

async function benchArgon2(rounds: number): Promise<Result> {
  const times: number[] = [];
  let hash = "";
  for (let i = 0; i < rounds; i++) {
    const start = performance.now();
    const out = await argon2id({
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
