// Serves the built page (build/page, as the host build made it) and the fixture page
// (the build of this process, under /fixture/) over http://127.0.0.1 for a browser that is not the host,
// and carries the page's commands to a headless host: the bridge speaks the web view's command
// protocol (app/host/webview-transport.ts) under /ipc/. Custom schemes do not work in chromium.
import { readFile } from "node:fs/promises";
import { createServer, type IncomingMessage, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import path from "node:path";

import { BODY_LENGTH_HEADER, PAGE_LOAD_HEADER } from "../../app/host/webview-transport";
import { ROWS_CONTENT_TYPE } from "../../app/host/rowsCodec";
import { fixtureOutDir } from "../fixture-page/browser";
import type { Harness } from "../harness";
import { repoRoot } from "./app";

export const pageDir = path.join(repoRoot, "build", "page");
export const bridgePath = "/ipc/";

const contentTypes: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".wasm": "application/wasm",
};

// The request's own headers that are no command argument.
const transportHeaders = new Set([
  "host",
  "connection",
  "content-length",
  "content-type",
  "accept",
  "accept-encoding",
  "accept-language",
  "user-agent",
  "origin",
  "referer",
  "cache-control",
  "pragma",
  PAGE_LOAD_HEADER.toLowerCase(),
  BODY_LENGTH_HEADER.toLowerCase(),
]);

/**
 * The window and web-view commands: the headless host has no window, so the bridge answers them.
 * The zoom is a no-op here (it is tested in the real host only).
 */
const windowAnswers: Record<string, unknown> = {
  "plugin:webview|set_webview_zoom": null,
  "plugin:window|title": "Pemra",
  "plugin:window|inner_size": { width: 1024, height: 768 },
};

export interface PageServer {
  /** http://127.0.0.1:<port>; the page is at `${origin}/index.html`, fixtures at /fixture/. */
  readonly origin: string;
  /** What the page's init script hands `invoke` as its bridge. */
  readonly bridge: string;
  close(): Promise<void>;
}

function readBody(req: IncomingMessage): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const parts: Buffer[] = [];
    req.on("data", (c: Buffer) => parts.push(c));
    req.on("end", () => resolve(Buffer.concat(parts)));
    req.on("error", reject);
  });
}

function answer(res: ServerResponse, status: number, type: string, body: string | Uint8Array): void {
  res.writeHead(status, { "Content-Type": type, "Cache-Control": "no-store" });
  res.end(body);
}

async function serveFile(res: ServerResponse, root: string, urlPath: string): Promise<void> {
  const rel = path.normalize(decodeURIComponent(urlPath === "/" ? "/index.html" : urlPath));
  const file = path.join(root, rel);
  if (!file.startsWith(root + path.sep)) return answer(res, 404, "text/plain", "not found");
  try {
    answer(res, 200, contentTypes[path.extname(file)] ?? "application/octet-stream", await readFile(file));
  } catch {
    answer(res, 404, "text/plain", "not found");
  }
}

/**
 * Starts the server; `host()` gives the headless host of the moment (it changes when the browser
 * instance restarts). The first page-load request of a host answers its first load; every later
 * one is a reload (the host drops what the old page left open, such as its transactions).
 */
export async function startPageServer(host: () => Harness | undefined): Promise<PageServer> {
  let announced: Harness | undefined;
  const bridgeRequest = async (req: IncomingMessage, res: ServerResponse, cmd: string) => {
    const harness = host();
    if (!harness) return answer(res, 503, "text/plain", "no host is running");
    if (cmd === "") {
      if (announced === harness) await harness.reload();
      announced = harness;
      return answer(res, 200, "application/json", String(harness.pageLoad));
    }
    const body = await readBody(req);
    if (Object.hasOwn(windowAnswers, cmd))
      return answer(res, 200, "application/json", JSON.stringify(windowAnswers[cmd]));
    if (cmd.startsWith("plugin:window|") || cmd.startsWith("plugin:webview|")) {
      return answer(res, 500, "text/plain", `not answered by the browser bridge: ${cmd}`);
    }
    const headers: Record<string, string> = {};
    for (const [name, value] of Object.entries(req.headers)) {
      if (!transportHeaders.has(name) && !name.startsWith("sec-") && typeof value === "string")
        headers[name] = value;
    }
    const loadText = req.headers[PAGE_LOAD_HEADER.toLowerCase()];
    const pageLoad =
      typeof loadText === "string" && /^[1-9][0-9]*$/.test(loadText) ? Number(loadText) : undefined;
    const json = (req.headers["content-type"] ?? "").startsWith("application/json");
    const reply = await harness.sendRaw(
      json ? { cmd, json: body.length > 0 ? body.toString("utf8") : "{}", headers } : { cmd, body, headers },
      { pageLoad },
    );
    switch (reply.kind) {
      case "json":
        return answer(
          res,
          200,
          "application/json",
          reply.value === undefined ? "null" : JSON.stringify(reply.value),
        );
      case "bytes":
        return answer(res, 200, "application/octet-stream", reply.data);
      case "rows":
        return answer(res, 200, ROWS_CONTENT_TYPE, reply.data);
      case "error":
        return answer(res, 500, "text/plain; charset=utf-8", reply.message);
    }
  };

  const server = createServer((req, res) => {
    const url = new URL(req.url ?? "/", "http://127.0.0.1");
    const work =
      req.method === "POST" && url.pathname.startsWith(bridgePath)
        ? bridgeRequest(req, res, decodeURIComponent(url.pathname.slice(bridgePath.length)))
        : req.method === "GET" && url.pathname.startsWith("/fixture/")
          ? serveFile(res, fixtureOutDir, url.pathname.slice("/fixture".length))
          : req.method === "GET"
            ? serveFile(res, pageDir, url.pathname)
            : Promise.resolve(answer(res, 405, "text/plain", "method not allowed"));
    work.catch((e: unknown) => {
      if (!res.headersSent) answer(res, 500, "text/plain", e instanceof Error ? e.message : String(e));
      else res.end();
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  return {
    origin,
    bridge: `${origin}${bridgePath}`,
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
