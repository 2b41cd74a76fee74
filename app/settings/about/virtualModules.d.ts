declare module "virtual:open-source-packages" {
  import type { PackageLicense } from "./packageLicense";
  const packages: readonly PackageLicense[];
  export default packages;
}
