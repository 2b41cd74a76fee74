import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";
import { openSourcePackagesPlugin } from "../../app/settings/about/openSourcePackagesPlugin";
import { themeSheetPlugin } from "../../app/ui/themeSheetPlugin";

// The fixture page: a test tool that mounts one named shared piece with fixture props in either
// scheme. Built apart from the product, whose build keeps its one entry.
export default defineConfig({
  root: import.meta.dirname,
  base: "./",
  plugins: [react(), themeSheetPlugin(), openSourcePackagesPlugin()],
  // The licence list is the fixture bundle's own; no chat room exists behind the about panel.
  define: { __PEMRA_CHAT_ROOM_URL__: JSON.stringify("https://chat.fixture.invalid/#/room") },
  logLevel: "warn",
  build: {
    outDir: "../../build/fixture-page",
    emptyOutDir: true,
    target: "es2022",
    reportCompressedSize: false,
    chunkSizeWarningLimit: 4096,
  },
});
