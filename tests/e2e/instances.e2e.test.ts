// Instances of the real host as devices: the first screen of an empty profile, two instances side by
// side with nothing shared, and a stored zoom applied before the first screen after a restart.
import { describe, expect, it } from "vitest";

import { Key } from "selenium-webdriver";

import { readClipboard, waitFor, writeClipboard } from "./app";
import { devicesForFile } from "./devices";
import { onDeviceProfile, seedLocalNotebook } from "./seed";
import { openDatabase, closeDatabase } from "../../app/db";

describe("instances of the real host", () => {
  const devices = devicesForFile();

  it("boots an empty profile to the sign-in route of the page titled Qira", async () => {
    const device = await devices.start();
    expect(await device.route()).toBe("/login");
    expect(await device.session.driver.getTitle()).toBe("Qira");
  });

  it("keeps local storage, keyrings and notifications apart between two instances", async () => {
    const [a, b] = await Promise.all([devices.start({ name: "first" }), devices.start({ name: "second" })]);
    await a.setLocalStorage("qira:theme", "dark");
    expect(await a.getLocalStorage("qira:theme")).toBe("dark");
    expect(await b.getLocalStorage("qira:theme")).toBeNull();

    const secret = (user: string) =>
      `await invoke("plugin:keyring|set_secret", { service: "app.pemra.desktop", user: "${user}", secret: [1, 2, 3] });
       return null;`;
    const read = (user: string) =>
      `const s = await invoke("plugin:keyring|get_secret", { service: "app.pemra.desktop", user: "${user}" });
       return s === null ? null : Array.from(s);`;
    expect(await a.inPage(secret("data-key:e2e"))).toBeNull();
    expect(await a.inPage(read("data-key:e2e"))).toEqual([1, 2, 3]);
    expect(await b.inPage(read("data-key:e2e"))).toBeNull();

    await b.inPage(
      `await invoke("plugin:notification|notify", { options: { title: "Only on the second" } }); return null;`,
    );
    await waitFor("the second's notification", async () =>
      b.services.notifications.length > 0 ? true : undefined,
    );
    expect(b.services.notifications).toEqual([expect.objectContaining({ summary: "Only on the second" })]);
    expect(a.services.notifications).toEqual([]);
  });

  it("pastes the display's clipboard into the page and copies back to it", async () => {
    const device = await devices.start();
    const driver = device.session.driver;
    await writeClipboard("from the display");
    await driver.executeScript(
      `const t = document.createElement("textarea"); t.id = "clip"; document.body.append(t);`,
    );
    const field = await driver.findElement({ id: "clip" });
    await field.sendKeys(Key.chord(Key.CONTROL, "v"));
    await waitFor("the pasted text", async () =>
      (await field.getAttribute("value")) === "from the display" ? true : undefined,
    );
    await driver.executeScript(
      `const t = document.getElementById("clip"); t.value = "from the page"; t.select();`,
    );
    await field.sendKeys(Key.chord(Key.CONTROL, "c"));
    await waitFor("the copied text", async () =>
      (await readClipboard()) === "from the page" ? true : undefined,
    );
  });

  it("applies a stored zoom of 1.25 before the first screen after a restart", async () => {
    const device = await devices.start();
    await device.setLocalStorage("qira:zoom", "1.25");
    await device.restart();
    // The page scales before it draws its first screen: the route comes with the boot's end.
    expect(await device.route()).toBe("/login");
    expect(await device.session.driver.executeScript("return window.innerWidth")).toBe(
      Math.floor(1024 / 1.25),
    );
  });

  it("opens a seeded local notebook of 1,000 notes at the notes, its database holding them", async () => {
    const device = await devices.create();
    const seeded = await seedLocalNotebook(device, {
      notes: 1000,
      days: 90,
      projects: ["Work"],
      attachments: 2,
    });
    await device.start();
    expect(await device.route()).toBe("/notes");
    expect(await device.inPage(`return window.__pemraSession.getCurrentUserId();`)).toBe(seeded.userId);
    await device.quit();
    const counts = await onDeviceProfile(device, async () => {
      const db = await openDatabase(seeded.dbFile);
      try {
        return await db.select<{ notes: number; attachments: number }>(
          "SELECT (SELECT count(*) FROM notes) AS notes, (SELECT count(*) FROM attachments) AS attachments",
        );
      } finally {
        await closeDatabase();
      }
    });
    expect(counts).toEqual([{ notes: 1000, attachments: 2 }]);
  });
});
