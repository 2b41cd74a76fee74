import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { themeSheetPlugin } from "./app/ui/themeSheetPlugin";

// The host embeds exactly three files: index.html, one style sheet and one script. Everything
// else (dynamic imports, WASM, images, fonts) is folded into those.
export default defineConfig({
  root: "app/shell",
  base: "/",
  // The theme's variables reach the style sheet as the module "virtual:theme.css".
  plugins: [react(), themeSheetPlugin()],
  // The API server's origin is the host's build setting PEMRA_API_ORIGIN, handed over by the host
  // build; a page built on its own has none and fails its first server call.
  define: { __PEMRA_API_ORIGIN__: JSON.stringify(process.env.PEMRA_API_ORIGIN ?? "") },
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
  server: { port: 1420, strictPort: true },
});
