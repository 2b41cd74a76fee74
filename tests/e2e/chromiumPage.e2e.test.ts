// The product page in chromium, its commands carried to a headless host: the start-up paint of the
// system's scheme before any script of the bundle runs, and the scheme followed while open.
import { describe, expect, it } from "vitest";

import { appThemeConfig } from "../../app/ui/themeConfig";
import { waitFor } from "./app";
import { devicesForFile } from "./devices";

const background = "return getComputedStyle(document.documentElement).backgroundColor";

function rgb(hex: string): string {
  const n = Number.parseInt(hex.slice(1), 16);
  return `rgb(${n >> 16}, ${(n >> 8) & 255}, ${n & 255})`;
}

describe("the product page in chromium", () => {
  const devices = devicesForFile();

  it("paints a first start in a dark system scheme dark with the script bundle blocked", async () => {
    const device = await devices.chromium({ colorScheme: "dark" });
    await device.start({
      beforeLoad: async (context) => {
        await context.route("**/assets/*.js", (r) => r.abort());
      },
    });
    expect(await device.inPage(`return typeof window.__pemraSession;`)).toBe("undefined");
    expect(await device.page.evaluate(`(() => { ${background} })()`)).toBe("rgb(30, 30, 30)");
  });

  it("boots over the bridge and follows a scheme change while open", async () => {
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
    // The page's own database opened through the bridge.
    expect(await device.inPage(`return await invoke("plugin:app|version");`)).toBe("1.0.5");
  });

  it("keeps local storage over a restart on the same profile", async () => {
    const device = await devices.chromium();
    await device.start();
    await device.setLocalStorage("qira:zoom", "1.25");
    await device.restart();
    expect(await device.getLocalStorage("qira:zoom")).toBe("1.25");
    expect(await device.route()).toBe("/login");
  });
});
