import { createInstance } from "i18next";
import { beforeAll, describe, expect, it, vi } from "vitest";
import { enTranslations } from "./enTranslations";
import { fiTranslations } from "./fiTranslations";
import { i18n, setUpI18n, translationOptions } from "./i18n";
import { fillPlaceholders, setTranslator, translate } from "../stores/page/translate";
import { tableTranslator } from "./tableTranslator";
import type { Language, TranslationTable } from "./translationTable";

beforeAll(async () => {
  await setUpI18n("en");
});

describe("looking up a text", () => {
  const cases: [Language, string, Record<string, string | number>, string][] = [
    ["en", "notes.count", { count: 0 }, "0 notes"],
    ["en", "notes.count", { count: 1 }, "1 note"],
    ["en", "notes.count", { count: 2 }, "2 notes"],
    ["fi", "notes.count", { count: 0 }, "0 muistiinpanoa"],
    ["fi", "notes.count", { count: 1 }, "1 muistiinpano"],
    ["fi", "notes.count", { count: 2 }, "2 muistiinpanoa"],
    ["en", "keyVerification.ownerBannerTitle", { count: 1 }, "1 project needs key verification"],
    ["en", "keyVerification.ownerBannerTitle", { count: 3 }, "3 projects need key verification"],
    ["fi", "keyVerification.ownerBannerTitle", { count: 1 }, "1 projekti vaatii avainten vahvistamista"],
    // A count on a key without plural forms takes the key's own text.
    ["en", "importDialog.importCount", { count: 3 }, "Import (3)"],
    ["fi", "importDialog.importCount", { count: 1 }, "Tuo (1)"],
    // Values are inserted as they are: the screens render texts as text, never as HTML.
    ["en", "members.title", { project: "<b>R&D</b> & co" }, "Members of <b>R&D</b> & co"],
    [
      "fi",
      "invitations.from",
      { name: "A <x>", email: "a&b@example.com" },
      "Lähettäjä: A <x> (a&b@example.com)",
    ],
    ["en", "sync.syncingNotes", { done: 5, total: 12 }, "Syncing notes... 5 / 12"],
    ["fi", "auth.resendCooldown", { seconds: 30 }, "30 s"],
    ["fi", "settings.language.english", {}, "English"],
  ];

  it.each(cases)("%s %s %j", async (language, key, values, text) => {
    await i18n.changeLanguage(language);
    expect(i18n.t(key as "common.save", values)).toBe(text);
  });

  it("falls back to English for a key the active table lacks", async () => {
    const fi = structuredClone(fiTranslations) as Record<string, any>;
    delete fi.notes.tabs.todo;
    const instance = createInstance();
    await instance.init(translationOptions("fi", { en: enTranslations, fi: fi as TranslationTable }));
    expect(instance.t("notes.tabs.todo")).toBe("Todo");
    expect(instance.t("notes.tabs.done")).toBe("Tehdyt");
  });

  it("types the keys after the English table", () => {
    // @ts-expect-error: not a key of the tables
    expect(i18n.t("notes.tabs.archive", { lng: "en" })).toBe("notes.tabs.archive");
    expect(i18n.t("notes.tabs.done", { lng: "en" })).toBe("Done");
  });
});

describe("tableTranslator", () => {
  it("gives the table's text in the active language, and the default for a key the tables lack", async () => {
    await i18n.changeLanguage("fi");
    expect(tableTranslator("toast.noteArchived", "Note archived")).toBe("Muistiinpano arkistoitu");
    expect(tableTranslator("bugReport.screenshotLimit", "Up to {{max}}", { max: 4 })).toBe(
      "Voit lisätä enintään 4 kuvakaappausta.",
    );
    expect(tableTranslator("toast.notThere", "Moved to {{name}}", { name: "<Work>" })).toBe(
      "Moved to <Work>",
    );
    await i18n.changeLanguage("en");
    expect(tableTranslator("toast.undo", "Undo!")).toBe("Undo");
  });
});

describe("translate with the table translator installed", () => {
  it("gives the table's text, and the store's default for a key the tables lack", async () => {
    await i18n.changeLanguage("fi");
    setTranslator(tableTranslator);
    try {
      expect(translate("toast.noteArchived", "Note archived")).toBe("Muistiinpano arkistoitu");
      expect(translate("toast.notThere", "Moved to {{name}}", { name: "Work" })).toBe("Moved to Work");
    } finally {
      setTranslator((_key, defaultText, params) => fillPlaceholders(defaultText, params));
      await i18n.changeLanguage("en");
    }
  });
});

describe("setUpI18n", () => {
  it("starts the shared instance, then switches only to a different language", async () => {
    await setUpI18n("fi");
    expect(i18n.isInitialized).toBe(true);
    expect(i18n.t("reminder.title")).toBe("Muistutus");
    // A missing text is its key, never null.
    expect(i18n.t("no.such.key" as "reminder.title")).toBe("no.such.key");

    const change = vi.spyOn(i18n, "changeLanguage");
    await setUpI18n("fi");
    expect(change).not.toHaveBeenCalled();
    await setUpI18n("en");
    expect(change).toHaveBeenCalledTimes(1);
    expect(i18n.t("reminder.title")).toBe("Reminder");
    change.mockRestore();
  });
});
