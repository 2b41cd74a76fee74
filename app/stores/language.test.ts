import { describe, expect, it, vi } from "vitest";
import { i18n } from "../ui";
import { initI18n, resolveLanguage } from "./language";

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

describe("initI18n", () => {
  it("starts the shared instance, then switches only to a different language", async () => {
    await initI18n("fi");
    expect(i18n.isInitialized).toBe(true);
    expect(i18n.t("reminder.title")).toBe("Muistutus");
    // A missing text is its key, never null.
    expect(i18n.t("no.such.key" as "reminder.title")).toBe("no.such.key");

    const change = vi.spyOn(i18n, "changeLanguage");
    await initI18n("fi");
    expect(change).not.toHaveBeenCalled();
    await initI18n("en");
    expect(change).toHaveBeenCalledTimes(1);
    expect(i18n.t("reminder.title")).toBe("Reminder");
    change.mockRestore();
  });
});
