// The host's HTTP commands behind a forward proxy taken from the environment, as a user behind a
// company proxy runs the app: a proxy of a few lines of node:http (CONNECT tunnels and
// absolute-form requests, host names resolved by the proxy itself, so no DNS is needed), an HTTPS
// server with a certificate made here with openssl, trusted through PEMRA_TEST_CA_FILE.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import {
  createServer as createHttpServer,
  request as httpRequest,
  type Server,
  type ServerResponse,
} from "node:http";
import { createServer as createHttpsServer } from "node:https";
import { connect, type AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { createHostFetch } from "../../../app/api/host-fetch";
import { startHarness, type Harness } from "../../harness";

const dir = mkdtempSync(path.join(tmpdir(), "pemra-proxy-"));
const caFile = path.join(dir, "cert.pem");
const keyFile = path.join(dir, "key.pem");
// One self-signed certificate for the in-scope HTTPS names; it is its own trust anchor.
execFileSync("openssl", [
  "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
  "-keyout", keyFile, "-out", caFile, "-days", "2", "-subj", "/CN=media.pemra.app",
  "-addext", "subjectAltName=DNS:media.pemra.app,DNS:bucket.storage.pemra.app",
], { stdio: "ignore" }); // prettier-ignore

const answer = (label: string) => (req: { url?: string }, res: ServerResponse) => {
  // X-Name goes out as the Latin-1 byte 0xE9, as real servers send it.
  res.writeHead(201, "Made Here", { "X-Server": label, "X-Name": "caf\xe9", "Content-Type": "text/plain" });
  res.end(`${label} ${req.url ?? ""}`);
};
const tls = createHttpsServer({ key: readFileSync(keyFile), cert: readFileSync(caFile) }, answer("tls"));
const plain = createHttpServer(answer("plain"));
// Reached directly only: the proxy never forwards to it.
const direct = createHttpServer(answer("direct"));

/** What the proxy was asked: "CONNECT host:port" or "GET <absolute URL>". */
const asked: string[] = [];
const proxy = createHttpServer((req, res) => {
  asked.push(`${req.method} ${req.url}`);
  const target = new URL(req.url ?? "");
  const upstream = httpRequest(
    { host: "127.0.0.1", port: port(plain), method: req.method, path: target.pathname, headers: req.headers },
    (up) => {
      res.writeHead(up.statusCode ?? 502, up.statusMessage, up.headers);
      up.pipe(res);
    },
  );
  upstream.on("error", () => res.destroy());
  req.pipe(upstream);
});
proxy.on("connect", (req, socket, head) => {
  asked.push(`CONNECT ${req.url}`);
  if (req.url?.startsWith("refused.")) {
    socket.end("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
    return;
  }
  const upstream = connect(port(tls), "127.0.0.1", () => {
    // Headers of the proxy's own that the page must never see as the server's.
    socket.write("HTTP/1.1 200 Connection established\r\nX-Proxy: tunnel\r\n\r\n");
    upstream.write(head);
    upstream.pipe(socket);
    socket.pipe(upstream);
  });
  upstream.on("error", () => socket.destroy());
  socket.on("error", () => upstream.destroy());
});

const port = (server: Server) => (server.address() as AddressInfo).port;
const listen = (server: Server, host = "127.0.0.1", at = 0) =>
  new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(at, host, () => resolve());
  });

beforeAll(async () => {
  await Promise.all([listen(tls), listen(plain), listen(proxy), listen(direct, "127.0.0.2", 9000)]);
});
afterAll(async () => {
  for (const server of [tls, plain, proxy, direct]) {
    server.closeAllConnections();
    await new Promise((resolve) => server.close(resolve));
  }
  rmSync(dir, { recursive: true, force: true });
});

async function behindProxy(env: Record<string, string>, body: (h: Harness) => Promise<void>) {
  const proxyUrl = `http://127.0.0.1:${port(proxy)}`;
  const names = [
    "https_proxy",
    "HTTPS_PROXY",
    "http_proxy",
    "ALL_PROXY",
    "all_proxy",
    "no_proxy",
    "NO_PROXY",
  ];
  const cleared = Object.fromEntries(names.map((n) => [n, ""]));
  const filled = Object.fromEntries(Object.entries(env).map(([k, v]) => [k, v.replace("PROXY", proxyUrl)]));
  const h = await startHarness({ env: { ...cleared, PEMRA_TEST_CA_FILE: caFile, ...filled } });
  asked.length = 0;
  try {
    await body(h);
  } finally {
    await h.close();
  }
}

const hostFetch = (h: Harness) => createHostFetch((cmd, args, options) => h.invoke(cmd, args, options));

describe("HTTP behind a proxy from the environment", () => {
  it.each(["https_proxy", "HTTPS_PROXY", "ALL_PROXY"])(
    "%s: HTTPS goes through the tunnel and the page sees the server's own head",
    async (name) => {
      await behindProxy({ [name]: "PROXY" }, async (h) => {
        const res = await hostFetch(h)("https://media.pemra.app/images/a.png");
        expect([res.status, res.statusText, res.url]).toEqual([
          201,
          "Made Here",
          "https://media.pemra.app/images/a.png",
        ]);
        expect(res.headers.get("x-server")).toBe("tls");
        expect(res.headers.get("x-proxy")).toBeNull();
        expect(res.headers.get("x-name")).toBe("caf\u00e9");
        expect(await res.text()).toBe("tls /images/a.png");
        expect(asked).toEqual(["CONNECT media.pemra.app:443"]);
      });
    },
  );

  it("answers a refused tunnel with a network error naming the proxy's status", async () => {
    await behindProxy({ https_proxy: "PROXY" }, async (h) => {
      const rid = await h.invoke("plugin:http|fetch", {
        clientConfig: { method: "GET", url: "https://refused.storage.pemra.app/key", headers: [] },
      });
      await expect(h.invoke("plugin:http|fetch_send", { rid })).rejects.toThrow(
        /^proxy refused the connection: 403$/,
      );
      expect(asked).toEqual(["CONNECT refused.storage.pemra.app:443"]);
    });
  });

  it("sends plain HTTP to the proxy in absolute form", async () => {
    await behindProxy({ http_proxy: "PROXY" }, async (h) => {
      const res = await hostFetch(h)("http://bucket.example:9000/bucket/key?x=1");
      expect([res.status, res.headers.get("x-server"), await res.text()]).toEqual([
        201,
        "plain",
        "plain /bucket/key",
      ]);
      expect(asked).toEqual(["GET http://bucket.example:9000/bucket/key?x=1"]);
    });
  });

  it("reaches hosts in no_proxy, 127.0.0.1 and localhost directly", async () => {
    for (const name of ["no_proxy", "NO_PROXY"]) {
      await behindProxy({ http_proxy: "PROXY", [name]: "example.org,127.0.0.2" }, async (h) => {
        const res = await hostFetch(h)("http://127.0.0.2:9000/bucket/key");
        expect([res.status, await res.text()]).toEqual([201, "direct /bucket/key"]);
        expect(asked).toEqual([]);
      });
    }
    await behindProxy({ http_proxy: "PROXY", ALL_PROXY: "PROXY" }, async (h) => {
      // The fake server of the test run answers there.
      for (const url of ["http://127.0.0.1:3000/__test/ping", "http://localhost:9000/bucket/key"]) {
        const res = await hostFetch(h)(url);
        expect(res.headers.get("x-server")).toBeNull();
        await res.text();
      }
      expect(asked).toEqual([]);
    });
  });
});
