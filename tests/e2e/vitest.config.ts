import { defineConfig } from "vitest/config";

// End-to-end tests of the real binary. They need a display and a D-Bus session:
// scripts/e2e.sh provides both (Xvfb + openbox + a private dbus-run-session).
export default defineConfig({
  test: {
    include: ["tests/e2e/**/*.e2e.test.ts"],
    environment: "node",
    reporters: ["default", "./tests/skipped-reporter.ts"],
    fileParallelism: false,
    // Generous limits only catch hangs; no test asserts a duration.
    testTimeout: 120_000,
    hookTimeout: 120_000,
  },
});
