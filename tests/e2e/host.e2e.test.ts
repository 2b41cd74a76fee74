import { existsSync, mkdirSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import {
  findWindows,
  launchApp,
  makeProfile,
  repoRoot,
  startDriverSession,
  waitFor,
  windowInfo,
  x,
  type DriverSession,
} from "./app";
import { bodyFont } from "../../app/ui/fonts";

const startingLine = /^\[\d{4}-\d\d-\d\d\]\[\d\d:\d\d:\d\d\]\[INFO\]\[qira_desktop\] Qira desktop starting$/;

describe("the application", () => {
  it("opens window main, hands a second launch over and exits 0 when closed", async () => {
    const profile = makeProfile();
    const app = launchApp([], profile.env);
    try {
      const [id] = await waitFor("window Pemra", async () => {
        const ids = await findWindows("Pemra");
        return ids.length > 0 ? ids : undefined;
      });
      const info = await windowInfo(id!);
      expect(info).toMatchObject({ title: "Pemra", width: 1024, height: 768, viewable: true });
      await waitFor("the start line", async () => (app.stdout().includes("\n") ? true : undefined));
      expect(app.stdout().split("\n")[0]).toMatch(startingLine);

      // The window manager unmaps the window in its own time on a loaded machine.
      await x("xdotool", "windowminimize", "--sync", id!);
      await waitFor("the window to be minimised", async () =>
        (await windowInfo(id!)).viewable ? undefined : true,
      );

      // A second launch, with arguments it must ignore, hands over and ends with 0.
      const second = launchApp(["--no-such-option", "some-file.txt"], profile.env);
      expect(await second.exited).toBe(0);
      expect(second.stdout()).toBe("");
      await waitFor("the window to come back", async () =>
        (await windowInfo(id!)).viewable ? true : undefined,
      );
      expect(app.stdout().match(/Qira desktop starting/g)).toHaveLength(1);

      await x("xdotool", "windowactivate", "--sync", id!);
      await x("xdotool", "key", "--clearmodifiers", "alt+F4");
      expect(await app.exited).toBe(0);
    } finally {
      app.child.kill("SIGKILL");
      profile.remove();
    }
  });
});

describe("the page in the web view", () => {
  const profile = makeProfile();
  const screenshot = path.join(repoRoot, "build", "e2e", "boot.png");
  let session: DriverSession;

  beforeAll(async () => {
    mkdirSync(path.dirname(screenshot), { recursive: true });
    rmSync(screenshot, { force: true });
    session = await startDriverSession({ ...profile.env, PEMRA_SCREENSHOT: screenshot });
  });
  afterAll(async () => {
    await session?.close();
    profile.remove();
  });

  const inPage = <T>(body: string): Promise<T> => session.inPage<T>(body);

  it("boots into the first screen, titled Qira, the window staying Pemra", async () => {
    await session.pageReady();
    // Nothing is signed in: the start address falls to the sign-in screen.
    expect(await session.route()).toBe("/login");
    expect(await session.driver.getTitle()).toBe("Qira");
    expect(await session.driver.getCurrentUrl()).toBe("pemra://localhost/index.html#/login");
    expect(await inPage(`return await invoke("plugin:window|title", { label: "main" });`)).toBe("Pemra");
    // Keep a picture of the booted page (build/e2e/boot.png): the host saves it on SIGUSR2.
    const [id] = await findWindows("Pemra");
    const pid = Number((await x("xdotool", "getwindowpid", id!)).trim());
    process.kill(pid, "SIGUSR2");
    await waitFor("the screenshot", async () => (existsSync(screenshot) ? true : undefined));
  });

  it("draws the text styles with the family the theme's whole list resolves to", async () => {
    await session.storesReady();
    // The boot publishes the list from its first family this machine has: the same faces, the
    // glyphs a face lacks included, at every size and weight.
    const drawn = await inPage<{ published: string; widths: [number, number][] }>(`
      const published = getComputedStyle(document.documentElement).getPropertyValue("--font-body").trim();
      const width = (family, size, weight) => {
        const span = document.createElement("span");
        span.textContent = "Hamburgefonstiv WQ 0123 äöå → ✓";
        Object.assign(span.style, { fontFamily: family, fontSize: size + "px", fontWeight: weight, whiteSpace: "pre" });
        document.body.append(span);
        const w = span.getBoundingClientRect().width;
        span.remove();
        return w;
      };
      const widths = [];
      for (const size of [15, 26]) for (const weight of ["400", "700"])
        widths.push([width("var(--font-body)", size, weight), width(${JSON.stringify(bodyFont.family)}, size, weight)]);
      return { published, widths };
    `);
    expect(bodyFont.family.endsWith(drawn.published)).toBe(true);
    for (const [published, whole] of drawn.widths) expect(published).toBe(whole);
  });

  it("carries bytes both ways: raw bodies, Blobs and nested byte strings", async () => {
    const result = await inPage<Record<string, unknown>>(`
      const all = Uint8Array.from({ length: 256 }, (_, i) => i);
      const same = (b) => b instanceof Uint8Array && b.length === 256 && b.every((v, i) => v === i);
      const big = new Uint8Array(5 * 1024 * 1024).map((_, i) => (i * 7) & 255);
      const bigBack = await invoke("plugin:echo|echo_body", big);
      // The length the page states only sizes the host's buffer: a wrong one still gives the body.
      const load = await (await fetch("pemra-ipc://localhost/", { method: "POST" })).text();
      const stated = async (length, body) => {
        const r = await fetch("pemra-ipc://localhost/" + encodeURIComponent("plugin:echo|echo_body"), {
          method: "POST", body,
          headers: { "Content-Type": "application/octet-stream", "Pemra-Page-Load": load, "Pemra-Body-Length": length } });
        const back = new Uint8Array(await r.arrayBuffer());
        return back.length === body.length && back.every((v, i) => v === body[i]);
      };
      const wrongLengths = [];
      for (const [length, body] of [["1", big.subarray(0, 70000)], ["256", all], ["9999999", all], ["x", all], ["0", all]])
        wrongLengths.push(await stated(length, body));
      return {
        wrongLengths,
        raw: same(await invoke("plugin:echo|echo_body", all)),
        blob: same(await invoke("plugin:echo|echo_body", new Blob([all]))),
        nested: await invoke("plugin:echo|echo", { key: all.subarray(0, 3), inner: { b: new Blob([all.subarray(254)]) } }),
        headers: (await invoke("plugin:echo|echo_request", all, { headers: { path: "a%20b", options: "{}" } })).headers,
        big: bigBack.length === big.length && bigBack.every((v, i) => v === big[i]),
      };`);
    expect(result).toEqual({
      wrongLengths: [true, true, true, true, true],
      raw: true,
      blob: true,
      nested: { key: [0, 1, 2], inner: { b: [254, 255] } },
      headers: expect.objectContaining({ path: "a%20b", options: "{}" }),
      big: true,
    });
    expect(result.headers).not.toHaveProperty("pemra-body-length");
  });

  it("answers small commands on the script-message channel, a byte answer held for one collection", async () => {
    const got = await inPage<Record<string, unknown>>(`
      const channel = window.webkit.messageHandlers.pemraIpc;
      const load = (await channel.postMessage("0\\n\\n")).slice(1);
      const send = (cmd, args) => channel.postMessage(load + "\\n" + cmd + "\\n" + JSON.stringify(args));
      const file = (await invoke("plugin:path|resolve_directory", { directory: 14 })) + "/held.bin";
      await invoke("plugin:fs|write_file", new Uint8Array([0, 1, 255]), {
        headers: { path: encodeURIComponent(file), options: "{}" } });
      const held = await send("plugin:fs|read_file", { path: file });
      const collect = async () => {
        const r = await fetch("pemra-ipc://localhost/", { method: "POST", headers: { "Pemra-Reply": held.slice(1) } });
        return [r.status, r.headers.get("Content-Type"), Array.from(new Uint8Array(await r.arrayBuffer()))];
      };
      return {
        load,
        echo: await send("plugin:echo|echo", { text: "ä€😀\\u0000", n: 1 }),
        failed: await send("plugin:echo|fail", { message: "no such file" }),
        malformed: await channel.postMessage("no command"),
        held: held[0],
        first: await collect(),
        again: (await collect())[0],
        read: Array.from(await invoke("plugin:fs|read_file", { path: file })),
      };`);
    expect(got).toEqual({
      load: expect.stringMatching(/^[1-9][0-9]*$/),
      echo: 'J{"text":"ä€😀\\u0000","n":1}',
      failed: "Eno such file",
      malformed: "Einvalid command message",
      held: "H",
      first: [200, "application/octet-stream", [0, 1, 255]],
      again: 404,
      read: [0, 1, 255],
    });
  });

  it("hands the page a response whose header is not UTF-8, as Latin-1 text", async () => {
    // On the API origin of test builds; Node writes header strings as Latin-1 bytes.
    const server = createServer((_req, res) => {
      res.writeHead(200, { "X-Name": "caf\xe9" });
      res.end("served");
    });
    await new Promise<void>((resolve) => server.listen(3000, "127.0.0.1", resolve));
    try {
      const got = await inPage<Record<string, unknown>>(`
        const clientConfig = { method: "GET", url: "http://127.0.0.1:3000/name", headers: [] };
        const head = await invoke("plugin:http|fetch_send", { rid: await invoke("plugin:http|fetch", { clientConfig }) });
        const chunk = await invoke("plugin:http|fetch_read_body", { rid: head.rid });
        return {
          status: head.status,
          name: head.headers.find(([k]) => k === "x-name")[1],
          body: new TextDecoder().decode(chunk.subarray(0, chunk.length - 1)),
          version: await invoke("plugin:app|version"),
        };`);
      expect(got).toEqual({ status: 200, name: "caf\u00e9", body: "served", version: "1.0.5" });
    } finally {
      server.closeAllConnections();
      await new Promise((resolve) => server.close(resolve));
    }
  });

  it("raises the host's error text and refuses unknown commands", async () => {
    expect(await inPage(`await invoke("plugin:echo|fail", { message: "no such file" });`)).toEqual({
      thrown: "no such file",
    });
    const refused = await inPage<{ thrown: string }>(`await invoke("plugin:nope|x");`);
    expect(refused.thrown).toMatch(/plugin:nope\|x/);
  });

  it("keeps the main frame on the app's own page and opens no windows", async () => {
    const before = await session.driver.getAllWindowHandles();
    await session.driver.executeScript(
      `window.open("https://example.com/"); location.href = "https://example.com/";`,
    );
    await new Promise((r) => setTimeout(r, 300));
    // The route after "#" is the page's own business.
    expect((await session.driver.getCurrentUrl()).split("#")[0]).toBe("pemra://localhost/index.html");
    expect(await session.driver.getAllWindowHandles()).toEqual(before);
    // A missing asset is answered (404 with a text), not failed: the page's policy keeps fetch()
    // off its own scheme, so the answer is shown by navigating to it.
    await session.driver.executeScript(`location.href = "/nope";`);
    const shown = await waitFor("the missing asset's answer", async () => {
      const text = await session.driver.executeScript<string>("return document.body?.innerText ?? ''");
      return text.includes("not found") ? text : undefined;
    });
    expect(shown.trim()).toBe("not found: /nope");
    expect(await session.driver.getCurrentUrl()).toBe("pemra://localhost/nope");
  });
});
