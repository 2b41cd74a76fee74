import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { openSourcePackagesPlugin } from "./app/settings/about/openSourcePackagesPlugin";
import { themeSheetPlugin } from "./app/ui/themeSheetPlugin";

// The host embeds index.html, one style sheet, one script and the script of the worker that opens
// pulled notes. Everything else (dynamic imports, WASM, images, fonts) is folded into those.
export default defineConfig({
  root: "app/shell",
  base: "/",
  // The theme's variables reach the style sheet as the module "virtual:theme.css"; the licence
  // list is "virtual:open-source-packages".
  plugins: [react(), themeSheetPlugin(), openSourcePackagesPlugin()],
  // The API server's origin and the chat room are the host's build settings PEMRA_API_ORIGIN and
  // PEMRA_CHAT_ROOM_URL, handed over by the host build; a page built on its own has no origin and
  // fails its first server call.
  define: {
    __PEMRA_API_ORIGIN__: JSON.stringify(process.env.PEMRA_API_ORIGIN ?? ""),
    __PEMRA_CHAT_ROOM_URL__: JSON.stringify(process.env.PEMRA_CHAT_ROOM_URL ?? ""),
  },
  build: {
    outDir: "../../dist",
    emptyOutDir: true,
    target: "es2022",
    cssCodeSplit: false,
    assetsInlineLimit: Number.MAX_SAFE_INTEGER,
    modulePreload: false,
    reportCompressedSize: false,
    rolldownOptions: {
      output: {
        codeSplitting: false,
        entryFileNames: "assets/index-[hash].js",
        assetFileNames: "assets/index-[hash][extname]",
      },
    },
  },
  worker: {
    format: "es",
    rolldownOptions: {
      output: { codeSplitting: false, entryFileNames: "assets/[name]-[hash].js" },
    },
  },
  server: { port: 1420, strictPort: true },
});
