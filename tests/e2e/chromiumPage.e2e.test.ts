// The product page in chromium, its commands carried to a headless host: the start-up paint of the
// system's scheme before any script of the bundle runs, and the scheme followed while open.
import type { BrowserContext } from "playwright-core";
import { describe, expect, it } from "vitest";

import { appThemeConfig } from "../../app/ui/themeConfig";
import { waitFor } from "./app";
import { devicesForFile } from "./devices";

const background = "return getComputedStyle(document.documentElement).backgroundColor";

function rgb(hex: string): string {
  const n = Number.parseInt(hex.slice(1), 16);
  return `rgb(${n >> 16}, ${(n >> 8) & 255}, ${n & 255})`;
}

const blockBundle = async (context: BrowserContext) => {
  await context.route("**/assets/*.js", (r) => r.abort());
};

describe("the product page in chromium", () => {
  const devices = devicesForFile();

  it("paints a first start in a dark system scheme dark with the script bundle blocked", async () => {
    const device = await devices.chromium({ colorScheme: "dark" });
    await device.start({ beforeLoad: blockBundle });
    expect(await device.inPage(`return typeof window.__pemraSession;`)).toBe("undefined");
    expect(await device.page.evaluate(`(() => { ${background} })()`)).toBe("rgb(30, 30, 30)");
  });

  it("boots over the bridge, follows a scheme change while open and keeps it over a restart", async () => {
    const device = await devices.chromium({ colorScheme: "dark" });
    await device.start();
    expect(await device.route()).toBe("/login");
    expect(await device.getLocalStorage("qira:theme-resolved")).toBe("dark");

    await device.page.emulateMedia({ colorScheme: "light" });
    await waitFor("the light scheme", async () =>
      (await device.getLocalStorage("qira:theme-resolved")) === "light" ? true : undefined,
    );
    expect(await device.page.evaluate(`(() => { ${background} })()`)).toBe(
      rgb(appThemeConfig.schemes.light.background!),
    );
    // The commands reach the headless host through the bridge.
    expect(await device.inPage(`return await invoke("plugin:app|version");`)).toBe("1.0.5");

    // Local storage survives a restart on the same profile: with the bundle blocked, the start-up
    // script paints the stored light scheme although the system's is dark.
    await device.restart({ beforeLoad: blockBundle });
    expect(await device.getLocalStorage("qira:theme-resolved")).toBe("light");
    expect(await device.page.evaluate(`(() => { ${background} })()`)).toBe(
      rgb(appThemeConfig.schemes.light.background!),
    );
  });
});
