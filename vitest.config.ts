import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["app/**/*.test.ts", "app/**/*.test.tsx", "tests/unit/**/*.test.ts"],
    environment: "node",
    globalSetup: ["tests/fake-server/global-setup.ts"],
    testTimeout: 30_000,
    hookTimeout: 60_000,
  },
});
