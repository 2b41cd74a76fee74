import { describe, expect, it } from "vitest";
import { enTranslations } from "./enTranslations";
import { fiTranslations } from "./fiTranslations";
import { checkTableParity, flattenTable, pluralBases } from "./tableParity";
import type { TranslationTable } from "./translationTable";

type Doctor = (fi: Record<string, any>, en: Record<string, any>) => void;

function doctored(doctor: Doctor) {
  const en = structuredClone(enTranslations) as Record<string, any>;
  const fi = structuredClone(fiTranslations) as Record<string, any>;
  doctor(fi, en);
  return checkTableParity(en as TranslationTable, fi as TranslationTable);
}

describe("checkTableParity", () => {
  it("finds nothing to report in the shipped tables", () => {
    expect(checkTableParity(enTranslations, fiTranslations)).toEqual([]);
    const keys = flattenTable(enTranslations).map(([key]) => key);
    expect(keys).toHaveLength(340);
    expect(new Set(keys.map((key) => key.split(".")[0]))).toHaveProperty("size", 27);
    expect(
      pluralBases.flatMap((base) => [`${base}_one`, `${base}_other`]).every((k) => keys.includes(k)),
    ).toBe(true);
  });

  const cases: [string, Doctor, string][] = [
    ["a missing key", (fi) => delete fi.notes.menu.archive, "fi notes.menu.archive: missing"],
    ["an extra key", (fi) => (fi.notes.menu.pin = "Kiinnitä"), "fi notes.menu.pin: not in the English table"],
    [
      "two keys swapped",
      (fi) => {
        const { save, cancel, ...rest } = fi.common;
        fi.common = { cancel, save, ...rest };
      },
      "fi common.cancel: out of order (English has common.save here)",
    ],
    [
      "a placeholder renamed",
      (fi) => (fi.invite.title = "Kutsu projektiin {{name}}"),
      "fi invite.title: placeholders {name}, English has {project}",
    ],
    [
      "a placeholder dropped",
      (fi) => (fi.sync.syncingNotes = "Synkronoidaan muistiinpanoja... {{done}}"),
      "fi sync.syncingNotes: placeholders {done}, English has {done, total}",
    ],
    [
      "a bold pair lost",
      (fi) => (fi.members.removeConfirm = "Poistetaanko {{name}} projektista <b>{{project}}</b>?"),
      "fi members.removeConfirm: <b> pairs differ from English",
    ],
    [
      "an unclosed bold tag",
      (fi) => (fi.projects.leaveConfirm = "Poistutaanko projektista <b>{{project}}?"),
      "fi projects.leaveConfirm: unpaired <b> tags",
    ],
    [
      "markup of another kind",
      (fi) => (fi.tag.empty = "<i>#{{tag}}</i>"),
      "fi tag.empty: markup other than <b>",
    ],
    ["a plural form missing", (fi) => delete fi.storage.notes_other, "fi storage.notes: no _other form"],
    [
      "a plural form missing in both tables",
      (fi, en) => {
        delete fi.notes.count_one;
        delete en.notes.count_one;
      },
      "en notes.count: no _one form",
    ],
    ["an empty text", (fi) => (fi.common.retry = " "), "fi common.retry: empty text"],
    [
      "an initial in English",
      (fi) => (fi.sidebar.allNotesShort = "N"),
      'fi sidebar.allNotesShort: must be "K"',
    ],
    [
      "the cooldown without a space",
      (fi) => (fi.auth.resendCooldown = "{{seconds}}s"),
      'fi auth.resendCooldown: must be "{{seconds}} s"',
    ],
    [
      "a language name translated",
      (fi) => (fi.settings.language.english = "Englanti"),
      'fi settings.language.english: must be "English"',
    ],
    [
      "a language name translated in English",
      (_fi, en) => (en.settings.language.finnish = "Finnish"),
      'en settings.language.finnish: must be "Suomi"',
    ],
  ];

  it.each(cases)("reports %s", (_name, doctor, problem) => {
    expect(doctored(doctor)).toContain(problem);
  });
});
