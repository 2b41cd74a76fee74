import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

// A run of its own with the real global set-up and two small files, one that needs the fake
// server and one that does not: the global set-up's test starts it while port 3000 is taken.
export default defineConfig({
  root: fileURLToPath(new URL(".", import.meta.url)),
  test: {
    include: ["*.fixture.ts"],
    environment: "node",
    globalSetup: ["../global-setup.ts"],
  },
});
