// A build plugin that serves the generated theme sheet as the style module "virtual:theme.css", so
// the variables land in the bundle's one style sheet (the page admits no style elements).
import type { Plugin } from "vite";
import { themeSheet } from "./themeSheet";

const publicId = "virtual:theme.css";
const resolvedId = "\0virtual:theme.css";

export function themeSheetPlugin(): Plugin {
  return {
    name: "pemra-theme-sheet",
    resolveId: (id) => (id === publicId ? resolvedId : undefined),
    load: (id) => (id === resolvedId ? themeSheet() : undefined),
  };
}
