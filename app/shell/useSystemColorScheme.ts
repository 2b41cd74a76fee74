// The operating system's colour scheme, followed while mounted.
import { useSyncExternalStore } from "react";
import type { SchemeName } from "../ui/themeConfig";

const darkQuery = "(prefers-color-scheme: dark)";

function query(): MediaQueryList | undefined {
  return typeof window.matchMedia === "function" ? window.matchMedia(darkQuery) : undefined;
}

function subscribe(onChange: () => void): () => void {
  const list = query();
  list?.addEventListener("change", onChange);
  return () => list?.removeEventListener("change", onChange);
}

function snapshot(): SchemeName {
  return query()?.matches ? "dark" : "light";
}

export function useSystemColorScheme(): SchemeName {
  return useSyncExternalStore(subscribe, snapshot, snapshot);
}
