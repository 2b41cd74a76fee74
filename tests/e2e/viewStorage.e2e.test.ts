// The web view's local storage keeps the window's zoom across restarts of the application on one
// profile, in the web view's data folder inside the application's folder.
import { readdirSync } from "node:fs";
import path from "node:path";
import { afterAll, describe, expect, it } from "vitest";

import { makeProfile, startDriverSession, type DriverSession } from "./app";

describe("local storage of the web view", () => {
  const profile = makeProfile();
  const webviewData = path.join(profile.env.XDG_DATA_HOME as string, "app.pemra.desktop", "webview");
  let session: DriverSession | undefined;

  afterAll(async () => {
    await session?.close();
    profile.remove();
  });

  async function start(): Promise<DriverSession> {
    session = await startDriverSession(profile.env);
    await session.pageReady();
    return session;
  }

  it("still holds the zoom after the application restarts", async () => {
    const first = await start();
    // What zooming in from 1.2 stores.
    expect(
      await first.inPage<string | null>(
        `localStorage.setItem("qira:zoom", "1.25"); return localStorage.getItem("qira:zoom");`,
      ),
    ).toBe("1.25");
    await first.close();
    session = undefined;

    const second = await start();
    expect(await second.inPage<string | null>(`return localStorage.getItem("qira:zoom");`)).toBe("1.25");
    // The page's origin is pemra://localhost.
    expect(readdirSync(path.join(webviewData, "localstorage"))).toContain("pemra_localhost_0.localstorage");
  });
});
