import { defineConfig } from "vitest/config";

export default defineConfig({
  // The page's build settings, as a test build would have them (no real chat room).
  define: { __PEMRA_CHAT_ROOM_URL__: JSON.stringify("https://chat.test.invalid/#/room") },
  test: {
    include: ["app/**/*.test.ts", "app/**/*.test.tsx", "tests/unit/**/*.test.ts"],
    environment: "node",
    reporters: ["default", "./tests/skipped-reporter.ts"],
    globalSetup: ["tests/fake-server/global-setup.ts", "tests/support/versionWorker/build.ts"],
    setupFiles: ["tests/support/waitForDefaults.ts", "tests/support/versionWorker/install.ts"],
    testTimeout: 30_000,
    hookTimeout: 60_000,
    // Tests that click links or open windows under happy-dom must never make it load a real
    // page: the machine has no network beyond loopback.
    environmentOptions: {
      happyDOM: {
        settings: {
          navigation: {
            disableMainFrameNavigation: true,
            disableChildFrameNavigation: true,
            disableChildPageNavigation: true,
            disableFallbackToSetURL: true,
          },
          disableJavaScriptFileLoading: true,
          enableImageFileLoading: false,
        },
      },
    },
  },
});
