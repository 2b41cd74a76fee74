// The licence list as a real page build makes it: a small entry bundled with the plugin.
import { mkdir, rm, writeFile } from "node:fs/promises";
import path from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { build, type Rolldown } from "vite";
import { checkOpenSourcePackages, repositoryUrl } from "./bundledPackages";
import { openSourcePackagesPlugin } from "./openSourcePackagesPlugin";
import type { PackageLicense } from "./packageLicense";

const root = path.resolve(import.meta.dirname, "../../..");
const work = path.join(root, "build", `licence-list-test-${process.pid}`);
afterAll(() => rm(work, { recursive: true, force: true }));

/** Bundles `source` as the entry and answers the list the bundle carries. */
async function listOfBuild(source: string): Promise<PackageLicense[]> {
  await mkdir(work, { recursive: true });
  const entry = path.join(work, "entry.ts");
  await writeFile(entry, source);
  const output = (await build({
    configFile: false,
    logLevel: "silent",
    root: work,
    plugins: [openSourcePackagesPlugin()],
    build: { write: false, minify: true, lib: { entry, formats: ["es"], fileName: "entry" } },
  })) as Rolldown.RolldownOutput[];
  const chunk = output[0]!.output.find((file) => file.type === "chunk")!;
  const exports = (await import(`data:text/javascript,${encodeURIComponent(chunk.code)}`)) as {
    list: PackageLicense[];
  };
  return exports.list;
}

describe("the licence list of a build", () => {
  it("lists what the bundle holds after tree shaking, the in-house libraries and the compiled-in library", async () => {
    const list = await listOfBuild(`
      import packages from "virtual:open-source-packages";
      import { strToU8 } from "fflate";
      import { createStore } from "${root}/app/state/corvel/index.ts";
      // imported, never used: shaken out, so not shipped
      import { Decoder } from "cbor-x";
      export const list = packages;
      export const used = [strToU8("x"), createStore({}, () => ({}))];
    `);
    const names = list.map((row) => row.name);
    expect(names).toContain("fflate");
    expect(names).toContain("corvel");
    expect(names).not.toContain("cbor-x");
    expect(names).not.toContain("corvel-react");
    expect(list.find((row) => row.name === "fflate")).toEqual({
      name: "fflate",
      version: "0.8.4",
      license: "MIT",
      repository: "https://github.com/101arrowz/fflate",
    });
    expect(list.find((row) => row.name === "corvel")).toMatchObject({ version: "0.4.5" });
    expect(list.find((row) => row.name === "corvel")?.repository).toBeUndefined();
    expect(list.find((row) => row.name === "nlohmann-json")).toMatchObject({ license: "MIT" });
  }, 60_000);
});

describe("checkOpenSourcePackages", () => {
  const row = (name: string, version = "1.0.0"): PackageLicense => ({ name, version, license: "MIT" });
  it.each([
    ["matching", [row("a"), row("b")], [row("b"), row("a")], []],
    [
      "a bundled package missing",
      [row("a"), row("b")],
      [row("a")],
      ["b@1.0.0 is bundled but not in the licence list"],
    ],
    [
      "a listed package not bundled",
      [row("a")],
      [row("a"), row("c")],
      ["c@1.0.0 is in the licence list but not bundled"],
    ],
    [
      "another version",
      [row("a", "2.0.0")],
      [row("a")],
      ["a@2.0.0 is bundled but not in the licence list", "a@1.0.0 is in the licence list but not bundled"],
    ],
    ["a compiled-in library", [row("a")], [row("a"), row("nlohmann-json")], []],
  ])("%s", (_name, bundled, listed, problems) => {
    expect(checkOpenSourcePackages(bundled, listed, ["nlohmann-json"])).toEqual(problems);
  });
});

describe("repositoryUrl", () => {
  it.each([
    [
      { type: "git", url: "git+https://github.com/radix-ui/primitives.git" },
      "https://github.com/radix-ui/primitives",
    ],
    ["https://github.com/101arrowz/fflate", "https://github.com/101arrowz/fflate"],
    ["github:user/repo", "https://github.com/user/repo"],
    ["user/repo", "https://github.com/user/repo"],
    ["git@github.com:user/repo.git", "https://github.com/user/repo"],
    ["git://github.com/user/repo.git", "https://github.com/user/repo"],
    ["file:../local", undefined],
    [{ type: "git" }, undefined],
    [undefined, undefined],
  ])("%j gives %s", (field, url) => {
    expect(repositoryUrl(field)).toBe(url);
  });
});
