// The operating-system facts the host puts into the page before its script runs.
export interface OsInfo {
  /** The operating-system family, "linux" on this host. */
  platform: string;
  version: string;
  arch: string;
}

declare global {
  interface Window {
    __PEMRA_OS__?: OsInfo;
  }
}

/** The injected values, or undefined outside the host (tests, a plain browser). */
export function osInfo(): OsInfo | undefined {
  if (typeof window === "undefined") return undefined;
  const info = window.__PEMRA_OS__;
  if (!info || typeof info.platform !== "string") return undefined;
  return info;
}
