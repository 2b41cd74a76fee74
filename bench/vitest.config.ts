import { defineConfig } from "vitest/config";

// Benchmarks print figures and assert nothing: npx vitest run --config bench/vitest.config.ts
export default defineConfig({
  test: {
    include: ["bench/**/*.bench.ts"],
    environment: "node",
    testTimeout: 600_000,
    hookTimeout: 120_000,
    fileParallelism: false,
    silent: false,
  },
});
