// The host's local commands in the real application: the opener and the page's link clicks, the
// values injected into the page, the zoom, the window queries and the dialogs' test queue.
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { By } from "selenium-webdriver";

import { makeProfile, startDriverSession, waitFor, type DriverSession } from "./app";

describe("local host commands in the web view", () => {
  const profile = makeProfile();
  const openerLog = path.join(profile.root, "opened.txt");
  const dialogQueue = path.join(profile.root, "dialog-queue.txt");
  const picked = path.join(profile.root, "home", "picked.zip");
  let session: DriverSession;

  beforeAll(async () => {
    writeFileSync(dialogQueue, `${JSON.stringify(picked)}\n`);
    writeFileSync(picked, "PK");
    session = await startDriverSession({
      ...profile.env,
      PEMRA_TEST_OPENER_LOG: openerLog,
      PEMRA_TEST_DIALOG_QUEUE: dialogQueue,
    });
    await session.pageReady();
  });
  afterAll(async () => {
    await session?.close();
    profile.remove();
  });

  const inPage = <T>(body: string): Promise<T> => session.inPage<T>(body);

  it("refuses to open a file: URL and opens a clicked _blank https link", async () => {
    const refused = await inPage<{ thrown?: string }>(
      `await invoke("plugin:opener|open_url", { url: "file:///etc/passwd" }); return {};`,
    );
    expect(refused.thrown).toMatch(/not allowed/);
    expect(existsSync(openerLog)).toBe(false);

    await session.driver.executeScript(`
      const a = document.createElement("a");
      a.id = "external"; a.href = "https://example.com/docs?x=1"; a.target = "_blank"; a.textContent = "docs";
      document.body.append(a);`);
    await session.driver.findElement(By.id("external")).click();
    // The host creates the file before it writes the line: wait for the whole line.
    const opened = await waitFor("the opener", async () => {
      const text = existsSync(openerLog) ? readFileSync(openerLog, "utf8") : "";
      return text.endsWith("\n") ? text : undefined;
    });
    expect(opened).toBe("https://example.com/docs?x=1\n");
    expect(await session.driver.getCurrentUrl()).toMatch(/^pemra:\/\/localhost\//);
  });

  it("puts the OS values into the page and answers the window queries", async () => {
    const os = await session.driver.executeScript<{ platform: string; arch: string; version: string }>(
      "return window.__PEMRA_OS__",
    );
    expect(os.platform).toBe("linux");
    expect(os.arch).toMatch(/\S/);
    expect(os.version).toMatch(/\S/);
    expect(await inPage(`return await invoke("plugin:window|title", { label: "main" });`)).toBe("Pemra");
    expect(await inPage(`return await invoke("plugin:window|inner_size", { label: "main" });`)).toEqual({
      width: 1024,
      height: 768,
    });
    expect(await inPage(`return await invoke("plugin:window|title", { label: "other" });`)).toMatchObject({
      thrown: expect.stringMatching(/window not found/),
    });
  });

  it("zooms the web view", async () => {
    const zoom = (value: number) =>
      inPage(`return await invoke("plugin:webview|set_webview_zoom", { label: "main", value: ${value} });`);
    expect(await zoom(2)).toBe(null);
    await waitFor("the zoomed layout", async () =>
      (await session.driver.executeScript<number>("return window.innerWidth")) === 512 ? true : undefined,
    );
    expect(await zoom(1)).toBe(null);
  });

  it("answers a dialog from the test queue and lets the file commands read only that path", async () => {
    const chosen = await inPage(
      `return await invoke("plugin:dialog|open", { options: { filters: [{ name: "Pemra Export", extensions: ["zip"] }] } });`,
    );
    expect(chosen).toBe(picked);
    const read = await inPage(
      `return Array.from(await invoke("plugin:fs|read_file", { path: ${JSON.stringify(picked)} }));`,
    );
    expect(read).toEqual([80, 75]);
    const sibling = JSON.stringify(path.join(profile.root, "home", "other.zip"));
    expect(await inPage(`return await invoke("plugin:fs|exists", { path: ${sibling} });`)).toMatchObject({
      thrown: expect.stringMatching(/not allowed/),
    });
  });
});
