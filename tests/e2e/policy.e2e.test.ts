// The page's content security policy in the real web view: what it blocks is refused and logged
// once, while the app's own code, its commands, its WebSocket to the API server and its
// WebAssembly keep working.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";

import { decodeWire, encodeWire } from "../../app/api/wire";
import { appPath, repoRoot, waitFor } from "./app";
import { fakeServerForFile } from "./devices";
import { pageSessionForFile } from "./pageSession";

interface Violation {
  directive: string;
  blocked: string;
  policy: string;
}

// Set up in the page before each case: the violations the page saw, and what the page's logger
// facade printed (it prints to the console until the page's log goes to the host).
const watch = `
  window.__violations = [];
  if (!window.__printed) {
    document.addEventListener("securitypolicyviolation", (e) =>
      window.__violations.push({ directive: e.effectiveDirective, blocked: e.blockedURI, policy: e.originalPolicy }));
    window.__printed = [];
    const warn = console.warn;
    console.warn = (...args) => { window.__printed.push(args.join(" ")); warn.apply(console, args); };
  }`;

function directives(policy: string): Map<string, string> {
  return new Map(
    policy.split(/;\s*/).map((d) => {
      const space = d.indexOf(" ");
      return [d.slice(0, space), d.slice(space + 1)] as [string, string];
    }),
  );
}

describe("the content security policy in the web view", () => {
  const fake = fakeServerForFile();
  const view = pageSessionForFile();
  const hostLog = path.join(view.profile.env.XDG_DATA_HOME!, "app.pemra.desktop", "logs", "Pemra.log");

  /** The policy lines of the page's log so far, from the console or from the host's log file. */
  async function loggedViolations(): Promise<string[]> {
    const printed = await view.session.driver.executeScript<string[]>("return window.__printed || []");
    const filed = existsSync(hostLog) ? readFileSync(hostLog, "utf8").split("\n") : [];
    return [...printed, ...filed].filter((l) => l.includes("securitypolicyviolation:"));
  }

  it("comes with the page, admits its start-up script by digest and refuses inserted script", async () => {
    const result = await view.session.inPage<{ startup: boolean; ran: string[]; violations: Violation[] }>(
      `${watch}
       window.__ran = [];
       for (let i = 0; i < 2; i++) {
         const s = document.createElement("script");
         s.textContent = "window.__ran.push('script')";
         document.body.append(s);
         const d = document.createElement("div");
         d.innerHTML = '<img src="missing.png" onerror="window.__ran.push(\\'onerror\\')">';
         document.body.append(d);
       }
       await new Promise((r) => setTimeout(r, 500));
       return {
         startup: document.documentElement.classList.contains("custom-scrollbars"),
         ran: window.__ran,
         violations: window.__violations,
       };`,
    );
    // The start-up script ran (only it marks the root for the scrollbars of Linux): WebKit's digest
    // of it is the one the build recorded.
    expect(result.startup).toBe(true);
    expect(result.ran).toEqual([]);
    expect(result.violations.map((v) => `${v.directive} ${v.blocked}`).sort()).toEqual([
      "script-src-attr inline",
      "script-src-attr inline",
      "script-src-elem inline",
      "script-src-elem inline",
    ]);

    // The policy the page was served with.
    const page = readFileSync(path.join(path.dirname(appPath()), "page", "index.html"), "utf8");
    const startup = /<script>([\s\S]*?)<\/script>/.exec(page)![1]!;
    const digest = createHash("sha256").update(startup).digest("base64");
    const policy = directives(result.violations[0]!.policy);
    expect(policy.get("default-src")).toBe("'self'");
    expect(policy.get("script-src")).toBe(`'self' 'sha256-${digest}' 'wasm-unsafe-eval'`);
    expect(policy.get("connect-src")).toBe(
      `pemra-ipc://localhost ${fake.current.apiOrigin} ${fake.current.apiOrigin.replace(/^http/, "ws")}`,
    );

    // Two of each, one line each.
    const inserted = async () => (await loggedViolations()).filter((l) => l.includes("blocked inline"));
    const lines = await waitFor("the log lines", async () => {
      const l = await inserted();
      return l.length >= 2 ? l : undefined;
    });
    await new Promise((r) => setTimeout(r, 300));
    expect(await inserted()).toHaveLength(2);
    expect(lines.join("\n")).toMatch(/script-src-elem blocked inline/);
    expect(lines.join("\n")).toMatch(/script-src-attr blocked inline/);
    // Nothing the page loads asks for code generation, so a start logs no refused eval.
    expect((await loggedViolations()).filter((l) => l.includes("blocked eval"))).toEqual([]);
  });

  it("blocks a fetch and an image to an outside origin by policy and logs the origin only", async () => {
    const result = await view.session.inPage<{ fetch: string; image: string; violations: Violation[] }>(
      `${watch}
       const fetched = await fetch("http://203.0.113.7:8080/collect?key=c2VjcmV0").then(() => "loaded", (e) => String(e));
       const image = await new Promise((resolve) => {
         const img = new Image();
         img.onload = () => resolve("loaded");
         img.onerror = () => resolve("failed");
         img.src = "https://203.0.113.8/pixel.png?key=c2VjcmV0";
       });
       await new Promise((r) => setTimeout(r, 300));
       return { fetch: fetched, image, violations: window.__violations };`,
    );
    expect(result.fetch).not.toBe("loaded");
    expect(result.image).toBe("failed");
    expect(result.violations.map((v) => [v.directive, v.blocked])).toEqual([
      ["connect-src", "http://203.0.113.7:8080/collect?key=c2VjcmV0"],
      ["img-src", "https://203.0.113.8/pixel.png?key=c2VjcmV0"],
    ]);
    const lines = await waitFor("the log lines", async () => {
      const l = await loggedViolations();
      return l.length >= 4 ? l : undefined;
    });
    expect(lines.join("\n")).toMatch(/connect-src blocked http:\/\/203\.0\.113\.7:8080(?!\/)/);
    expect(lines.join("\n")).toMatch(/img-src blocked https:\/\/203\.0\.113\.8(?!\/)/);
    expect(lines.join("\n")).not.toMatch(/c2VjcmV0/);
  });

  it("lets commands and the WebSocket to the API server through", async () => {
    const now = Date.now();
    fake.current.state.sessions.set("policy-session", {
      session_id: "policy-session-id",
      token: "policy-session",
      user_id: "policy-user",
      created_at_ms: now,
      last_active_ms: now,
    });
    fake.current.state.wsTokens.set("policy-ws", "policy-session");
    const ping = Array.from(encodeWire({ id: 7, r: { ping: {} } }));
    const result = await view.session.inPage<{ version: string; reply: number[]; violations: Violation[] }>(
      `${watch}
       const version = await invoke("plugin:app|version");
       const ws = new WebSocket("ws://127.0.0.1:3000/v1/ws?token=policy-ws");
       ws.binaryType = "arraybuffer";
       const reply = await new Promise((resolve, reject) => {
         ws.onopen = () => ws.send(new Uint8Array(${JSON.stringify(ping)}));
         ws.onmessage = (e) => resolve(Array.from(new Uint8Array(e.data)));
         ws.onerror = () => reject(new Error("the WebSocket failed"));
       });
       ws.close();
       return { version, reply, violations: window.__violations };`,
    );
    expect(result.version).toBe("1.0.5");
    expect(decodeWire(new Uint8Array(result.reply))).toEqual({ id: 7, r: { ok: {} } });
    expect(result.violations).toEqual([]);
  });

  it("compiles WebAssembly while eval stays refused: Argon2id derives", async () => {
    // hash-wasm's own bundle, run in the page (the app's copy is the same code, bundled).
    const bundle = readFileSync(path.join(repoRoot, "node_modules/hash-wasm/dist/argon2.umd.min.js"), "utf8");
    const result = await view.session.inPage<{ eval: string; hash: string }>(
      `let evaluated;
       try { evaluated = String(eval("1 + 1")); } catch (e) { evaluated = e.name; }
       const hash = await globalThis.hashwasm.argon2id({
         password: "correct horse", salt: "pemra-salt-0001", parallelism: 2, iterations: 2,
         memorySize: 1024, hashLength: 32, outputType: "hex" });
       return { eval: evaluated, hash };`,
      bundle,
    );
    expect(result.eval).toBe("EvalError");
    // The refusal is logged once, as every other one.
    const evalLines = await waitFor("the eval line", async () => {
      const l = (await loggedViolations()).filter((line) => line.includes("script-src blocked eval"));
      return l.length > 0 ? l : undefined;
    });
    expect(evalLines).toHaveLength(1);
    // The reference implementation's answer for the same input.
    const reference = execFileSync(
      "argon2",
      ["pemra-salt-0001", "-id", "-t", "2", "-k", "1024", "-p", "2", "-l", "32", "-r"],
      { input: "correct horse" },
    )
      .toString()
      .trim();
    expect(result.hash).toBe(reference);
  });
});
