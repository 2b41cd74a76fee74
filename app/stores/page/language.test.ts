import { describe, expect, it } from "vitest";
import { resolveLanguage } from "./language";

describe("resolveLanguage", () => {
  it.each([
    ["system", "fi-FI", "fi"],
    ["system", "FI", "fi"],
    ["system", "sv-FI", "en"],
    ["system", "en-US", "en"],
    ["system", undefined, "en"],
    ["en", "fi-FI", "en"],
    ["fi", "en-GB", "fi"],
    // An unknown preference goes by the locale.
    ["de", "fi", "fi"],
  ])("preference %s with locale %s gives %s", (preference, locale, language) => {
    expect(resolveLanguage(preference, locale)).toBe(language);
  });
});
