// The web view's local storage: per window, it survives restarts and account switches. Reads and
// writes never throw (storage can be missing or refused); a value that cannot be read is absent.

export const zoomStorageKey = "qira:zoom";
export const sidebarCollapsedStorageKey = "qira:sidebar-collapsed";
/** The scheme the window last showed, read by the start-up script of index.html before any bundle. */
export const themeResolvedStorageKey = "qira:theme-resolved";
/** The text styles' family list as the last start measured it (`rememberedFamilies.ts`). */
export const fontFamiliesStorageKey = "qira:font-families";

function storage(): Storage | undefined {
  try {
    return globalThis.localStorage ?? undefined;
  } catch {
    return undefined;
  }
}

export function readViewValue(key: string): string | null {
  try {
    return storage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeViewValue(key: string, value: string): void {
  try {
    storage()?.setItem(key, value);
  } catch {
    // A full or refused storage only loses the preference.
  }
}
