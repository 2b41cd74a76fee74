// The licence list the settings screen shows. The page's entry registers the list its build
// found; the module that holds it exists only in a bundle, so nothing else imports it.
import type { PackageLicense } from "./packageLicense";

let packages: readonly PackageLicense[] = [];

export function registerShippedPackages(list: readonly PackageLicense[]): void {
  packages = list;
}

export function shippedPackages(): readonly PackageLicense[] {
  return packages;
}
