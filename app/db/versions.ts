// Application and data versions ("1.2.3", "1.2.3-beta", "2.0.0+build.5") compared numerically.

/**
 * The numeric parts of a version: surrounding white space trimmed, everything from the first
 * "-" or "+" dropped, split at "."; each part is the number of its leading digits, or 0.
 */
export function parseVersion(text: string): number[] {
  const core = text.trim().split(/[-+]/, 1)[0] ?? "";
  return core.split(".").map((part) => {
    const digits = /^\s*(\d+)/.exec(part);
    return digits ? Number(digits[1]) : 0;
  });
}

/** -1, 0 or 1; a missing part counts as 0, so "1.0" equals "1.0.0". */
export function compareVersions(a: string, b: string): -1 | 0 | 1 {
  const pa = parseVersion(a);
  const pb = parseVersion(b);
  for (let i = 0; i < Math.max(pa.length, pb.length); i++) {
    const x = pa[i] ?? 0;
    const y = pb[i] ?? 0;
    if (x !== y) return x < y ? -1 : 1;
  }
  return 0;
}

export function isOlderVersion(a: string, b: string): boolean {
  return compareVersions(a, b) < 0;
}

/** The greater of the two; on equality `a`, exactly as given. */
export function maxVersion(a: string, b: string): string {
  return compareVersions(a, b) >= 0 ? a : b;
}
