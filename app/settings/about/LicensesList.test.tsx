// @vitest-environment happy-dom
import { describe, expect, it, vi } from "vitest";
import { click, uiTestSetup } from "../../ui/uiTestSupport";
import { LicensesList } from "./LicensesList";
import type { PackageLicense } from "./packageLicense";

const { render } = uiTestSetup();

const packages: PackageLicense[] = [
  { name: "fflate", version: "0.8.4", license: "MIT", repository: "https://github.com/101arrowz/fflate" },
  { name: "tarnlet", version: "0.0.0", license: "UNLICENSED" },
  { name: "tarnlet", version: "0.0.1", license: "UNLICENSED" },
];

const toggle = () => document.querySelector<HTMLElement>(".settings-card-toggle")!;
const rows = () => [...document.querySelectorAll(".settings-license-row")];

describe("LicensesList", () => {
  it("opens from its header; a name with a repository opens it, one without is plain text", async () => {
    const onOpenUrl = vi.fn();
    await render(<LicensesList packages={packages} onOpenUrl={onOpenUrl} />);
    expect(toggle().textContent).toBe("Open Source Licenses+  3");
    expect(rows()).toHaveLength(0);
    await click(toggle());
    expect(toggle().textContent).toBe("Open Source Licenses\u2212  3");
    expect(rows().map((r) => r.textContent)).toEqual([
      "fflate0.8.4MIT",
      "tarnlet0.0.0UNLICENSED",
      "tarnlet0.0.1UNLICENSED",
    ]);
    expect(rows()[1]!.querySelector("button")).toBeNull();
    await click(rows()[0]!.querySelector("button")!);
    expect(onOpenUrl).toHaveBeenCalledWith("https://github.com/101arrowz/fflate");
  });

  it("draws no link without an opener", async () => {
    await render(<LicensesList packages={packages} />);
    await click(toggle());
    expect(document.querySelectorAll(".settings-license-row button")).toHaveLength(0);
  });
});
