import { describe, expect, it } from "vitest";

import { setTranslator, translate } from "./translate";

// In this order: the first cases run before any translator is installed.
describe("translate", () => {
  it.each([
    ["Note moved", undefined, "Note moved"],
    ["Update {{version}} is ready", { version: "1.0.6" }, "Update 1.0.6 is ready"],
    ["{{a}} and {{b}}", { a: 1 }, "1 and {{b}}"],
    ["{{name}}", {}, "{{name}}"],
  ])("without a translator, %j with %j gives %j", (text, params, result) => {
    expect(translate("key", text, params)).toBe(result);
  });

  it("goes through the installed translator", () => {
    setTranslator((key, text, params) => `${key}|${text}|${JSON.stringify(params ?? null)}`);
    expect(translate("toast.undo", "Undo", { n: 2 })).toBe('toast.undo|Undo|{"n":2}');
  });
});
