// Page code of the WebKitGTK Argon2id benchmark: the application's own Argon2id function.
import { defaultArgon2Params } from "../../app/crypto/argon2";
import { argon2id } from "../../app/crypto/argon2id";

(window as unknown as { benchArgon2: (rounds: number) => Promise<number[]> }).benchArgon2 = async (
  rounds,
) => {
  const times: number[] = [];
  for (let i = 0; i < rounds; i++) {
    const start = performance.now();
    await argon2id({
      password: "benchmark password",
      salt: new TextEncoder().encode("saltsaltsalt1234"),
      memorySize: defaultArgon2Params.memory,
      iterations: defaultArgon2Params.iterations,
      parallelism: defaultArgon2Params.parallelism,
      hashLength: 32,
    });
    times.push(performance.now() - start);
  }
  return times;
};
