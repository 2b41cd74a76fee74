// The settings screen in the real host and in chromium: the "System" language follows the web
// view's language without a restart, and so does the document's language; in Finnish at 1024 x 768
// no text leaves its box.
import { describe, expect, it } from "vitest";
import { waitFor } from "./app";
import { devicesForFile } from "./devices";
import type { Device } from "./instance";
import { localeEnv } from "./locales";
import { textOutsideBoxes } from "./textBoxes";

const documentLanguage = `return document.documentElement.lang;`;
const title = `return document.querySelector(".settings-screen [role=heading]")?.textContent ?? null;`;
// A choice of the language picker: the radio group that holds "English" (the theme has a "System" too).
const chooseLanguage = (label: string) =>
  `const radios = [...document.querySelectorAll(".ui-segment-row")]
     .map((g) => [...g.querySelectorAll("[role=radio]")])
     .find((rs) => rs.some((r) => r.textContent === "English"));
   radios.find((r) => r.textContent === ${JSON.stringify(label)}).click();
   return null;`;

async function titleBecomes(device: Device, text: string) {
  await waitFor(`the title "${text}"`, async () =>
    (await device.inPage(title)) === text ? true : undefined,
  );
}

/** From the first screen into a new local notebook's settings, with the language left at "System". */
async function followsTheSystemLanguage(device: Device) {
  await device.waitForText("Kokeile ilman tiliä");
  await device.inPage(
    `await window.__pemraSessionFlows.createLocalNotebook(); location.hash = "#/settings"; return null;`,
  );
  await titleBecomes(device, "Asetukset");
  expect(await device.inPage(documentLanguage)).toBe("fi");
  await device.inPage(chooseLanguage("English"));
  await titleBecomes(device, "Settings");
  expect(await device.inPage(documentLanguage)).toBe("en");
  await device.inPage(chooseLanguage("System"));
  await titleBecomes(device, "Asetukset");
  expect(await device.inPage(documentLanguage)).toBe("fi");
  expect(await device.inPage(`return window.__pemraSession.getSettingsStore().get("state").langPref;`)).toBe(
    "system",
  );
}

describe("the settings screen's language", () => {
  const devices = devicesForFile();

  it("follows a Finnish browser language in chromium", async () => {
    const device = await devices.chromium({ locale: "fi-FI" });
    await device.start();
    expect(await device.inPage(`return navigator.language;`)).toBe("fi-FI");
    await followsTheSystemLanguage(device);
  });

  it("follows LANG=fi_FI.UTF-8 in the real host", async (ctx) => {
    const finnish = localeEnv("fi_FI");
    if ("missing" in finnish) return ctx.skip(finnish.missing);
    const device = await devices.start({ env: finnish.env });
    expect(await device.inPage<string>(`return navigator.language;`)).toMatch(/^fi/i);
    await device.waitForText("Kokeile ilman tiliä");
    expect(await device.inPage(textOutsideBoxes)).toEqual([]);
    await followsTheSystemLanguage(device);
    // Finnish in the window's default (and smallest planned) size: every text stays in its box,
    // the notes screen's tabs too, whose longest label is cut inside its own tab.
    expect(await device.inPage(textOutsideBoxes)).toEqual([]);
    await device.inPage(`location.hash = "#/notes"; return null;`);
    await device.waitForText("Muistiinpanot");
    expect(await device.inPage(textOutsideBoxes)).toEqual([]);
  });
});
