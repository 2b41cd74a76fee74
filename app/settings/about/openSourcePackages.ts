// The open-source packages the application ships, as the page build found them in its bundle.
import packages from "virtual:open-source-packages";
import type { PackageLicense } from "./packageLicense";

export const openSourcePackages: readonly PackageLicense[] = packages;
