import { defineConfig } from "vitest/config";

// Benchmarks print figures and assert nothing. Most measure inside ordinary tests
// (npx vitest run --config bench/vitest.config.ts); the files written with vitest's bench() are
// sampled by its benchmark mode (npx vitest bench --run --config bench/vitest.config.ts).
const sampled = ["bench/api-wire.bench.ts", "bench/docs.bench.ts"];

export default defineConfig({
  test: {
    include: ["bench/**/*.bench.ts"],
    exclude: sampled,
    environment: "node",
    globalSetup: ["tests/support/versionWorker/build.ts"],
    setupFiles: ["tests/support/versionWorker/install.ts"],
    testTimeout: 600_000,
    hookTimeout: 120_000,
    fileParallelism: false,
    silent: false,
    benchmark: { include: sampled },
  },
});
