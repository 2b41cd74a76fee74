// Applies the theme preference to the whole page: the scheme attribute that switches every theme
// colour, the window's background, and the resolved scheme in local storage for the next start.
import { type ReactNode, useEffect } from "react";
import { useStoreValue } from "../state/corvel-react";
import { themeResolvedStorageKey, writeViewValue } from "../stores/device/viewStorage";
import { schemeAttribute, type SchemeName } from "../ui/themeConfig";
import { pageBackground } from "./pageBackground";
import { useShellStores } from "./shellStores";
import { useSystemColorScheme } from "./useSystemColorScheme";

export function useResolvedScheme(): SchemeName {
  const { settings } = useShellStores();
  const preference = useStoreValue(settings(), "state", (s) => s.themePref);
  const system = useSystemColorScheme();
  return preference === "system" ? system : preference;
}

export function AppThemeProvider({ children }: { children?: ReactNode }) {
  const resolved = useResolvedScheme();
  useEffect(() => {
    const root = document.documentElement;
    root.setAttribute(schemeAttribute, resolved);
    root.style.backgroundColor = pageBackground[resolved];
    writeViewValue(themeResolvedStorageKey, resolved);
  }, [resolved]);
  return children;
}
