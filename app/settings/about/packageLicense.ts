/** One package the application ships, with its licence as an SPDX expression. */
export interface PackageLicense {
  name: string;
  version: string;
  license: string;
  /** The project's address; absent for packages without a public one. */
  repository?: string;
}
