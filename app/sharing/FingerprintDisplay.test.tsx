// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { click, uiTestSetup } from "../ui/uiTestSupport";
import { FingerprintDisplay } from "./FingerprintDisplay";

const { render } = uiTestSetup();
const lines = () => [...document.querySelectorAll("[data-fingerprint-line]")].map((l) => l.textContent);

describe("FingerprintDisplay", () => {
  it.each([
    ["8 groups", "0a1b 2c3d 4e5f 6071 8293 a4b5 c6d7 e8f9", ["0a1b 2c3d 4e5f 6071", "8293 a4b5 c6d7 e8f9"]],
    ["7 groups", "0a1b 2c3d 4e5f 6071 8293 a4b5 c6d7", ["0a1b 2c3d 4e5f 6071 8293 a4b5 c6d7"]],
    [
      "7 groups and a double blank",
      "0a1b 2c3d 4e5f  6071 8293 a4b5 c6d7",
      ["0a1b 2c3d 4e5f  6071 8293 a4b5 c6d7"],
    ],
    ["loading text", "Loading...", ["Loading..."]],
  ])("%s", async (_name, text, expected) => {
    await render(<FingerprintDisplay text={text} />);
    expect(lines()).toEqual(expected);
  });

  it("selects a whole line on a click", async () => {
    await render(<FingerprintDisplay text="0a1b 2c3d 4e5f 6071 8293 a4b5 c6d7 e8f9" />);
    await click(document.querySelectorAll("[data-fingerprint-line]")[1]!);
    expect(window.getSelection()?.toString()).toBe("8293 a4b5 c6d7 e8f9");
  });
});
