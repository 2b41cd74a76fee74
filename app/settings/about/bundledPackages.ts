// Build-time side of the licence list: which package each bundled module comes from, and each
// package's row as its own manifest states it. Runs in Node during the page build.
import { readFileSync } from "node:fs";
import path from "node:path";
import type { PackageLicense } from "./packageLicense";

/** Where a bundled module comes from: an installed package's folder or an in-house library. */
export type ModuleOrigin = { kind: "installed"; dir: string } | { kind: "inHouse"; name: string };

// The in-house libraries live in the source tree; each folder is one of their packages (the
// reactive database's UI binding is part of the database's own package).
const inHouseFolders: Readonly<Record<string, string>> = {
  "app/state/tarnlet": "tarnlet",
  "app/state/tarnlet-react": "tarnlet",
  "app/state/corvel": "corvel",
  "app/state/corvel-react": "corvel-react",
};

export const inHouseVersions: Readonly<Record<string, string>> = {
  tarnlet: "0.0.0",
  corvel: "0.4.5",
  "corvel-react": "0.4.5",
};

/** The origin of the module `id`, or undefined for the application's own code and helpers. */
export function moduleOrigin(id: string, root: string): ModuleOrigin | undefined {
  if (id.startsWith("\0")) return undefined;
  const file = id.split("?")[0]!;
  const marker = `${path.sep}node_modules${path.sep}`;
  const at = file.lastIndexOf(marker);
  if (at >= 0) {
    const parts = file.slice(at + marker.length).split(path.sep);
    const depth = parts[0]?.startsWith("@") ? 2 : 1;
    if (parts.length <= depth) return undefined;
    return {
      kind: "installed",
      dir: file.slice(0, at + marker.length) + parts.slice(0, depth).join(path.sep),
    };
  }
  const rel = path.relative(root, file).split(path.sep).join("/");
  for (const [folder, name] of Object.entries(inHouseFolders))
    if (rel.startsWith(`${folder}/`)) return { kind: "inHouse", name };
  return undefined;
}

interface Manifest {
  name?: unknown;
  version?: unknown;
  license?: unknown;
  licenses?: unknown;
  repository?: unknown;
}

/** The repository's web address from the manifest's field, when it gives one on http(s). */
export function repositoryUrl(field: unknown): string | undefined {
  const raw =
    typeof field === "string"
      ? field
      : typeof field === "object" && field !== null && typeof (field as { url?: unknown }).url === "string"
        ? (field as { url: string }).url
        : undefined;
  if (raw === undefined) return undefined;
  let url = raw.trim();
  const shorthand = /^(?:github:)?([\w.-]+\/[\w.-]+)$/.exec(url);
  if (shorthand) url = `https://github.com/${shorthand[1]}`;
  url = url
    .replace(/^git\+/, "")
    .replace(/^git:\/\//, "https://")
    .replace(/^git@([^:]+):/, "https://$1/")
    .replace(/\.git$/, "");
  return /^https?:\/\/[^/]+\/\S+$/.test(url) ? url : undefined;
}

function licenseText(manifest: Manifest): string | undefined {
  if (typeof manifest.license === "string" && manifest.license !== "") return manifest.license;
  // The older form: a list of {type}.
  if (Array.isArray(manifest.licenses)) {
    const types = manifest.licenses
      .map((l: unknown) => (typeof l === "object" && l !== null ? (l as { type?: unknown }).type : l))
      .filter((t): t is string => typeof t === "string");
    if (types.length > 0) return types.join(" OR ");
  }
  return undefined;
}

/** The row of the installed package in `dir`; fails when its manifest lacks a field the list needs. */
export function installedPackageRow(dir: string): PackageLicense {
  const manifest = JSON.parse(readFileSync(path.join(dir, "package.json"), "utf8")) as Manifest;
  const { name, version } = manifest;
  const license = licenseText(manifest);
  if (typeof name !== "string" || typeof version !== "string" || license === undefined)
    throw new Error(`${dir}/package.json names no package, version or licence`);
  const repository = repositoryUrl(manifest.repository);
  return repository ? { name, version, license, repository } : { name, version, license };
}

const rowKey = (row: { name: string; version: string }) => `${row.name}@${row.version}`;

/**
 * What is wrong with `listed` as the list of the bundle's packages (`bundled`): a package the
 * bundle holds without a row, or a row of a package the bundle does not hold. `compiledIn` names
 * rows of libraries in the executable itself, which no page bundle holds.
 */
export function checkOpenSourcePackages(
  bundled: readonly PackageLicense[],
  listed: readonly PackageLicense[],
  compiledIn: readonly string[] = [],
): string[] {
  const have = new Set(listed.map(rowKey));
  const want = new Set(bundled.map(rowKey));
  return [
    ...[...want].filter((k) => !have.has(k)).map((k) => `${k} is bundled but not in the licence list`),
    ...[...have]
      .filter((k) => !want.has(k) && !compiledIn.some((name) => k.startsWith(`${name}@`)))
      .map((k) => `${k} is in the licence list but not bundled`),
  ];
}
