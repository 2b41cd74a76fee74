// The sidebar in the real host: the collapsed sidebar is 36 px wide, also after a restart, with the
// projects in their order.
import { describe, expect, it } from "vitest";
import { waitFor } from "./app";
import { devicesForFile } from "./devices";
import { seedLocalNotebook } from "./seed";

const projectNames = `return [...document.querySelectorAll("[data-project-id]")].map((e) => e.getAttribute("title") || e.textContent);`;
const sidebarWidth = `return document.querySelector(".sidebar").getBoundingClientRect().width;`;

describe("the sidebar in the real host", () => {
  const devices = devicesForFile();

  it("stays collapsed at 36 px across a restart", async () => {
    const device = await devices.create({ name: "sidebar" });
    await seedLocalNotebook(device, { projects: ["Work", "Home", "Trip"] });
    await device.start();
    await device.waitForText("Trip");
    expect(await device.inPage<string[]>(projectNames)).toEqual(["Work", "Home", "Trip"]);
    expect(await device.inPage<number>(sidebarWidth)).toBe(200);

    await device.inPage(`document.querySelector(".sidebar-toggle").click(); return null;`);
    await waitFor("the collapsed width", async () =>
      (await device.inPage<number>(sidebarWidth)) === 36 ? true : undefined,
    );

    await device.restart();
    await waitFor("the sidebar after the restart", async () =>
      (await device.inPage<string[]>(projectNames)).length === 3 ? true : undefined,
    );
    expect(await device.inPage<number>(sidebarWidth)).toBe(36);
    expect(await device.inPage<string[]>(projectNames)).toEqual(["Work", "Home", "Trip"]);
  });
});
