// A build plugin that serves "virtual:open-source-packages": the rows of every package the page
// bundle holds once tree shaking is done, with the libraries compiled into the executable. The
// module holds a placeholder until the bundle is written, since only then is it known what ships.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import path from "node:path";
import type { Plugin } from "vite";
import {
  checkOpenSourcePackages,
  inHouseVersions,
  installedPackageRow,
  moduleOrigin,
} from "./bundledPackages";
import type { PackageLicense } from "./packageLicense";

const publicId = "virtual:open-source-packages";
const resolvedId = "\0virtual:open-source-packages";
const placeholder = "__PEMRA_OPEN_SOURCE_PACKAGES__";
const placeholderLiteral = new RegExp(`(["'\`])${placeholder}\\1`, "g");

/**
 * The header-only JSON library the executable is compiled with (the libraries it links at run
 * time come with the system and are not shipped). The host build hands over its version.
 */
function compiledInRows(): PackageLicense[] {
  let version = process.env.PEMRA_NLOHMANN_JSON_VERSION;
  if (!version) {
    try {
      version = execFileSync("pkg-config", ["--modversion", "nlohmann_json"], { encoding: "utf8" }).trim();
    } catch {
      throw new Error(
        "open-source packages: the nlohmann-json version is unknown (set PEMRA_NLOHMANN_JSON_VERSION)",
      );
    }
  }
  return [{ name: "nlohmann-json", version, license: "MIT", repository: "https://github.com/nlohmann/json" }];
}

function projectLicense(root: string): string {
  const manifest = JSON.parse(readFileSync(path.join(root, "package.json"), "utf8")) as { license?: unknown };
  // npm's word for a package that grants no licence, until the project names one.
  return typeof manifest.license === "string" ? manifest.license : "UNLICENSED";
}

/** The rows of the modules that made it into the bundle, one per package and version, by name. */
export function bundledPackageRows(moduleIds: Iterable<string>, root: string): PackageLicense[] {
  const rows = new Map<string, PackageLicense>();
  const dirs = new Set<string>();
  for (const id of moduleIds) {
    const origin = moduleOrigin(id, root);
    if (origin?.kind === "installed") dirs.add(origin.dir);
    else if (origin?.kind === "inHouse" && !rows.has(origin.name))
      rows.set(origin.name, {
        name: origin.name,
        version: inHouseVersions[origin.name]!,
        license: projectLicense(root),
      });
  }
  for (const dir of dirs) {
    const row = installedPackageRow(dir);
    rows.set(`${row.name}@${row.version}`, row);
  }
  return [...rows.values()].sort(
    (a, b) => a.name.localeCompare(b.name, "en") || a.version.localeCompare(b.version),
  );
}

// The source tree's root: the in-house libraries' folders and the project's manifest are there.
const sourceRoot = path.resolve(import.meta.dirname, "../../..");

export function openSourcePackagesPlugin(): Plugin {
  const root = sourceRoot;
  return {
    name: "pemra-open-source-packages",
    resolveId: (id) => (id === publicId ? resolvedId : undefined),
    load: (id) =>
      id === resolvedId ? `export default JSON.parse(${JSON.stringify(placeholder)});` : undefined,
    generateBundle(_output, bundle) {
      const chunks = Object.values(bundle).filter((file) => file.type === "chunk");
      const holders = chunks.filter((chunk) => chunk.code.includes(placeholder));
      if (holders.length === 0) return;
      const shipped = chunks.flatMap((chunk) =>
        Object.entries(chunk.modules)
          .filter(([, info]) => info.renderedLength > 0)
          .map(([id]) => id),
      );
      const bundled = bundledPackageRows(shipped, root);
      const compiledIn = compiledInRows();
      const list = [...bundled, ...compiledIn];
      const problems = checkOpenSourcePackages(
        bundled,
        list,
        compiledIn.map((row) => row.name),
      );
      if (problems.length > 0) this.error(`open-source packages: ${problems.join("; ")}`);
      const literal = JSON.stringify(JSON.stringify(list));
      for (const chunk of holders) chunk.code = chunk.code.replace(placeholderLiteral, () => literal);
    },
  };
}
