// A fake of the Pemra server for tests: REST under /v1 with CBOR bodies and the WebSocket /v1/ws on
// one port, presigned storage on another. What it assumes where the client's protocol is silent
// is written down in CONTRACT.md beside this file.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo, Socket } from "node:net";
import { WebSocketServer, type WebSocket } from "ws";
import { decodeWire, encodeWire, type WireRecord, type WireValue } from "../../app/api/wire";
import { Fail, routes, statusCode, type Args, type Ctx, type Route } from "./handlers";
import { FakeState, type Session, type Switches } from "./state";

export interface FakeServerOptions {
  host?: string;
  apiPort?: number;
  storagePort?: number;
}

export interface LoggedRequest {
  server: "api" | "storage";
  method: string;
  url: string;
  headers: Record<string, string>;
  bodyLength: number;
  status?: number;
  aborted: boolean;
}

export interface FakeServer {
  readonly apiOrigin: string;
  readonly storageOrigin: string;
  readonly state: FakeState;
  readonly requests: LoggedRequest[];
  close(): Promise<void>;
}

const MAX_LOG = 5000;
const MAX_BODY = 64 * 1024 * 1024;

interface Matched {
  route: Route;
  params: Record<string, string>;
}

function match(method: string, path: string): Matched | undefined {
  const parts = path.split("/").slice(1);
  for (const route of routes) {
    if (route.verb !== method) continue;
    const pattern = route.path.split("/").slice(1);
    if (pattern.length !== parts.length) continue;
    const params: Record<string, string> = {};
    let ok = true;
    for (let i = 0; i < pattern.length && ok; i++) {
      const p = pattern[i]!;
      if (p.startsWith(":")) {
        try {
          params[p.slice(1)] = decodeURIComponent(parts[i]!);
        } catch {
          ok = false;
        }
      } else ok = p === parts[i];
    }
    if (ok) return { route, params };
  }
  return undefined;
}

function readBody(req: IncomingMessage): Promise<Uint8Array> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    let size = 0;
    req.on("data", (c: Buffer) => {
      size += c.length;
      if (size > MAX_BODY) {
        reject(new Fail(400, "body too large"));
        req.destroy();
      } else chunks.push(c);
    });
    req.on("end", () => resolve(new Uint8Array(Buffer.concat(chunks))));
    req.on("error", reject);
  });
}

function listen(server: Server, port: number, host: string): Promise<number> {
  return new Promise((resolve, reject) => {
    const fail = (err: NodeJS.ErrnoException) =>
      reject(
        err.code === "EADDRINUSE"
          ? new Error(`fake server: ${host}:${port} is already in use by another process`)
          : err,
      );
    server.once("error", fail);
    server.listen(port, host, () => {
      server.off("error", fail);
      resolve((server.address() as AddressInfo).port);
    });
  });
}

export async function startFakeServer(options: FakeServerOptions = {}): Promise<FakeServer> {
  const host = options.host ?? "127.0.0.1";
  const state = new FakeState();
  const requests: LoggedRequest[] = [];
  const sockets = new Set<{ ws: WebSocket; session: Session }>();
  // Upgrades held open by the "hang" switch, ended when the server closes.
  const hungUpgrades = new Set<Socket>();
  let storageOrigin = "";

  const log = (
    server: LoggedRequest["server"],
    req: IncomingMessage,
    res: ServerResponse,
    bodyLength: () => number,
  ) => {
    const entry: LoggedRequest = {
      server,
      method: req.method ?? "",
      url: req.url ?? "",
      headers: Object.fromEntries(Object.entries(req.headers).map(([k, v]) => [k, String(v)])),
      bodyLength: 0,
      aborted: false,
    };
    requests.push(entry);
    if (requests.length > MAX_LOG) requests.splice(0, requests.length - MAX_LOG);
    res.on("finish", () => {
      entry.status = res.statusCode;
      entry.bodyLength = bodyLength();
    });
    res.on("close", () => {
      entry.bodyLength = bodyLength();
      if (!res.writableFinished) entry.aborted = true;
    });
    return entry;
  };

  const notify = (userIds: Iterable<string>, frame: WireRecord) => {
    const users = new Set(userIds);
    const bytes = encodeWire(frame);
    for (const s of sockets) if (users.has(s.session.user_id)) s.ws.send(bytes);
  };
  // By user id: revocations the "revoked=hold" switch keeps back until it is switched off.
  const heldRevocations = new Map<string, (() => void)[]>();
  const revoke = (sessionIds: Iterable<string>) => {
    const ids = new Set(sessionIds);
    for (const s of sockets) {
      if (!ids.has(s.session.session_id)) continue;
      const send = () => {
        s.ws.send(encodeWire({ type: "revoked" }));
        // After the reply to the call that revoked it, when the socket carried that call.
        setImmediate(() => s.ws.close(4001, "revoked"));
      };
      const userId = s.session.user_id;
      if (state.switches.get(userId)?.revoked !== "hold") send();
      else heldRevocations.set(userId, [...(heldRevocations.get(userId) ?? []), send]);
    }
  };

  const context = (session: Session | undefined): Ctx => ({
    state,
    session,
    user: session ? state.users.get(session.user_id) : undefined,
    notify,
    revoke,
    storageOrigin,
  });

  function sessionFor(req: IncomingMessage): Session | undefined {
    const auth = req.headers.authorization;
    if (!auth?.startsWith("Bearer ")) return undefined;
    const session = state.sessions.get(auth.slice(7));
    if (session) {
      session.last_active_ms = Date.now();
      session.last_ip = req.socket.remoteAddress;
      const version = req.headers["x-client-version"];
      if (typeof version === "string") session.client_version = version;
    }
    return session;
  }

  function sendCbor(res: ServerResponse, status: number, value: WireValue) {
    const body = encodeWire(value);
    res.writeHead(status, { "Content-Type": "application/cbor", "Content-Length": body.length });
    res.end(body);
  }
  function sendJson(res: ServerResponse, status: number, value: unknown) {
    res.writeHead(status, { "Content-Type": "application/json" });
    res.end(JSON.stringify(value));
  }

  function testEndpoint(url: URL, res: ServerResponse, body: Uint8Array) {
    switch (url.pathname) {
      case "/__test/ping":
        return sendJson(res, 200, { fake: "pemra" });
      case "/__test/verification-code": {
        const reg = state.registrations.get(url.searchParams.get("registration_id") ?? "");
        return reg
          ? sendJson(res, 200, { code: reg.code })
          : sendJson(res, 404, { error: "no such registration" });
      }
      case "/__test/requests": {
        const needle = url.searchParams.get("contains") ?? "";
        return sendJson(
          res,
          200,
          requests.filter((r) => r.url.includes(needle) || (r.headers.authorization ?? "").includes(needle)),
        );
      }
      case "/__test/version-info": {
        // The version record one account's sessions get from getVersionInfo from now on.
        const userId = url.searchParams.get("user_id") ?? "";
        if (!state.users.has(userId)) return sendJson(res, 404, { error: "no such user" });
        const record = { ...(state.versionFor.get(userId) ?? state.version) };
        for (const key of Object.keys(record) as (keyof typeof record)[]) {
          const value = url.searchParams.get(key);
          if (value !== null) record[key] = value;
        }
        state.versionFor.set(userId, record);
        return sendJson(res, 200, record);
      }
      case "/__test/hang":
        return; // never answered
      case "/__test/switch":
        return setSwitches(url, res);
      case "/__test/bug-reports": {
        // The received reports whose description contains the text: their keys in the order they
        // came, the text fields, and the screenshots' sizes.
        const needle = url.searchParams.get("contains") ?? "";
        const reports = state.bugReports
          .filter((r) => typeof r.description === "string" && r.description.includes(needle))
          .map((r) => ({
            keys: Object.keys(r),
            ...Object.fromEntries(Object.entries(r).filter(([k]) => k !== "screenshots")),
            screenshot_sizes: Array.isArray(r.screenshots)
              ? r.screenshots.map((x) => (x instanceof Uint8Array ? x.length : -1))
              : null,
          }));
        return sendJson(res, 200, reports);
      }
      case "/__test/pull-script":
        return setPullScript(url, res, body);
      case "/__test/status": {
        // Answers with any status: a CBOR {error} body, or an HTML page with html=1.
        const status = Number(url.searchParams.get("code") ?? "500");
        if (url.searchParams.get("html") === "1") {
          res.writeHead(status, { "Content-Type": "text/html" });
          return res.end("<html><body>Server error</body></html>");
        }
        if (status === 204 || status === 304) {
          res.writeHead(status);
          return res.end();
        }
        return sendCbor(res, status, { error: url.searchParams.get("error") ?? "" });
      }
      default:
        return sendJson(res, 404, { error: "no such test endpoint" });
    }
  }

  // Switches a failure on or off for one account, so a test never disturbs another's:
  // upgrade=refuse|hang|off, profile=401|hang|off, push=refuse|off, fail_manifest=<n>,
  // fail_hydrate=<n>, fail_bug_reports=<n>, storage=full|off and revoked=hold|off, each optional.
  function setSwitches(url: URL, res: ServerResponse) {
    const userId = state.usersByEmail.get((url.searchParams.get("email") ?? "").toLowerCase());
    if (!userId) return sendJson(res, 404, { error: "no such account" });
    const switches: Switches = { ...state.switches.get(userId) };
    const upgrade = url.searchParams.get("upgrade");
    if (upgrade === "refuse" || upgrade === "hang") switches.upgrade = upgrade;
    else if (upgrade === "off") delete switches.upgrade;
    else if (upgrade !== null) return sendJson(res, 400, { error: "upgrade is refuse, hang or off" });
    const profile = url.searchParams.get("profile");
    if (profile === "401" || profile === "hang") switches.profile = profile;
    else if (profile === "off") delete switches.profile;
    else if (profile !== null) return sendJson(res, 400, { error: "profile is 401, hang or off" });
    const push = url.searchParams.get("push");
    if (push === "refuse") switches.push = push;
    else if (push === "off") delete switches.push;
    else if (push !== null) return sendJson(res, 400, { error: "push is refuse or off" });
    for (const [param, key] of [
      ["fail_manifest", "failManifest"],
      ["fail_hydrate", "failHydrate"],
      ["fail_bug_reports", "failBugReports"],
    ] as const) {
      const count = url.searchParams.get(param);
      if (count === null) continue;
      if (!/^\d+$/.test(count)) return sendJson(res, 400, { error: `${param} is a count` });
      if (Number(count) === 0) delete switches[key];
      else switches[key] = Number(count);
    }
    const revoked = url.searchParams.get("revoked");
    if (revoked === "hold") switches.revoked = revoked;
    else if (revoked === "off") {
      delete switches.revoked;
      for (const send of heldRevocations.get(userId) ?? []) send();
      heldRevocations.delete(userId);
    } else if (revoked !== null) return sendJson(res, 400, { error: "revoked is hold or off" });
    const storage = url.searchParams.get("storage");
    if (storage === "full") switches.storageFull = true;
    else if (storage === "off") delete switches.storageFull;
    else if (storage !== null) return sendJson(res, 400, { error: "storage is full or off" });
    state.switches.set(userId, switches);
    return sendJson(res, 200, switches);
  }

  // The next pull replies of one account, in order, in place of its change log: a CBOR body
  // {replies: [...]} (wire-encoded), each a page as it is to be sent, or {fail_status: n}.
  function setPullScript(url: URL, res: ServerResponse, body: Uint8Array) {
    const userId = state.usersByEmail.get((url.searchParams.get("email") ?? "").toLowerCase());
    if (!userId) return sendJson(res, 404, { error: "no such account" });
    let replies: unknown;
    try {
      replies = (decodeWire(body) as { replies?: unknown }).replies;
    } catch {
      replies = undefined;
    }
    if (!Array.isArray(replies)) return sendJson(res, 400, { error: "body is {replies: [...]} in CBOR" });
    state.pullScripts.set(userId, replies as Record<string, unknown>[]);
    return sendJson(res, 200, { scripted: replies.length });
  }

  // The updater's endpoint and its packages sit beside the API, not under /v1.
  function desktop(url: URL, res: ServerResponse) {
    const offered = state.update;
    if (/^\/desktop\/update\/[^/]+\/[^/]+\/[^/]+$/.test(url.pathname)) {
      if (!offered) {
        res.writeHead(204);
        return res.end();
      }
      return sendJson(res, 200, offered.record);
    }
    const name = /^\/desktop\/packages\/([^/]+)$/.exec(url.pathname)?.[1];
    const bytes = name ? offered?.packages.get(decodeURIComponent(name)) : undefined;
    if (!bytes) return sendJson(res, 404, { error: "no such package" });
    res.writeHead(200, { "Content-Type": "application/octet-stream", "Content-Length": bytes.length });
    return res.end(bytes);
  }

  async function api(req: IncomingMessage, res: ServerResponse) {
    let received = 0;
    const url = new URL(req.url ?? "/", "http://fake");
    // The test endpoints' own requests stay out of the log they serve.
    const isTest = url.pathname.startsWith("/__test/") && url.pathname !== "/__test/hang";
    const entry = isTest ? { bodyLength: 0 } : log("api", req, res, () => received);
    try {
      const body = await readBody(req);
      received = body.length;
      entry.bodyLength = received;
      if (url.pathname.startsWith("/v1/__test/")) url.pathname = url.pathname.slice(3);
      if (url.pathname.startsWith("/__test/")) return testEndpoint(url, res, body);
      // A session whose token starts with "hang-" gets no answer at all: for time-out tests.
      if ((req.headers.authorization ?? "").startsWith("Bearer hang-")) return;
      if (url.pathname.startsWith("/desktop/") && req.method === "GET") return desktop(url, res);
      if (!url.pathname.startsWith("/v1/")) throw new Fail(404, "not found");
      const found = match(req.method ?? "", url.pathname.slice(3));
      if (!found) throw new Fail(404, "not found");
      const session = sessionFor(req);
      if (!found.route.open && !session) throw new Fail(401, "unauthorized");
      if (found.route.path === "/auth/profile" && session) {
        const profileSwitch = state.switches.get(session.user_id)?.profile;
        if (profileSwitch === "hang") return;
        if (profileSwitch === "401") throw new Fail(401, "unauthorized");
      }
      let decoded: WireValue;
      if (body.length > 0) {
        if (req.headers["content-type"] !== "application/cbor")
          throw new Fail(400, "body must be application/cbor");
        try {
          decoded = decodeWire(body);
        } catch {
          throw new Fail(400, "malformed CBOR body");
        }
      }
      const args: Args = { ...found.params, ...Object.fromEntries(url.searchParams), body: decoded };
      const reply = found.route.handler(context(session), args);
      if (reply === undefined) {
        res.writeHead(204);
        res.end();
      } else sendCbor(res, 200, reply);
    } catch (err) {
      if (err instanceof Fail) sendCbor(res, err.status, { error: err.message });
      else {
        console.error("fake server:", err);
        sendCbor(res, 500, { error: "internal error" });
      }
    }
  }

  async function storage(req: IncomingMessage, res: ServerResponse) {
    let received = 0;
    log("storage", req, res, () => received);
    const url = new URL(req.url ?? "/", "http://fake");
    const fail = (status: number, text: string) => {
      res.writeHead(status, { "Content-Type": "text/plain" });
      res.end(text);
    };
    try {
      const body = await readBody(req);
      received = body.length;
      const m = /^\/blobs\/([^/]+)$/.exec(url.pathname);
      const att = m ? state.attachments.get(decodeURIComponent(m[1]!)) : undefined;
      if (!att) return fail(404, "no such object");
      // Presigned URLs carry their own grant: credentials sent along would leak to the storage.
      if (req.headers.authorization !== undefined || req.headers.cookie !== undefined) {
        return fail(400, "credentials are not accepted here");
      }
      const op = url.searchParams.get("op");
      const sig = url.searchParams.get("sig");
      if (req.method === "PUT" && op === "put") {
        if (sig !== att.uploadSig) return fail(403, "signature mismatch");
        if (att.complete) return fail(409, "object already complete");
        if (body.length !== att.encrypted_size) return fail(400, `expected ${att.encrypted_size} bytes`);
        att.bytes = body;
        res.writeHead(200);
        return res.end();
      }
      if (req.method === "GET" && op === "get") {
        if (sig !== att.downloadSig) return fail(403, "signature mismatch");
        if (!att.complete || !att.bytes) return fail(404, "no such object");
        res.writeHead(200, {
          "Content-Type": "application/octet-stream",
          "Content-Length": att.bytes.length,
        });
        return res.end(att.bytes);
      }
      return fail(405, "method not allowed");
    } catch {
      return fail(500, "storage error");
    }
  }

  const apiServer = createServer((req, res) => void api(req, res));
  const storageServer = createServer((req, res) => void storage(req, res));
  const wss = new WebSocketServer({ noServer: true });

  apiServer.on("upgrade", (req, socket, head) => {
    // Once upgraded the socket has left the HTTP server's error handling: a client that resets it
    // while it is refused or held (a logout closing its socket at once) must not end the process.
    socket.on("error", () => socket.destroy());
    const url = new URL(req.url ?? "/", "http://fake");
    const sessionToken =
      url.pathname === "/v1/ws" ? state.wsTokens.get(url.searchParams.get("token") ?? "") : undefined;
    const session = sessionToken ? state.sessions.get(sessionToken) : undefined;
    if (!session) {
      socket.end("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      return;
    }
    state.wsTokens.delete(url.searchParams.get("token")!);
    const upgradeSwitch = state.switches.get(session.user_id)?.upgrade;
    if (upgradeSwitch === "refuse") {
      socket.end("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      return;
    }
    if (upgradeSwitch === "hang") {
      hungUpgrades.add(socket as Socket);
      socket.on("close", () => hungUpgrades.delete(socket as Socket));
      return;
    }
    wss.handleUpgrade(req, socket, head, (ws) => {
      const entry = { ws, session };
      sockets.add(entry);
      ws.on("close", () => sockets.delete(entry));
      ws.on("message", (data: Buffer, isBinary: boolean) => {
        if (!isBinary) return;
        let frame: WireValue;
        try {
          frame = decodeWire(new Uint8Array(data));
        } catch {
          return;
        }
        ws.send(encodeWire(rpcReply(frame, session)));
      });
    });
  });

  function rpcReply(frame: WireValue, session: Session): WireRecord {
    const f = (frame ?? {}) as WireRecord;
    const id = typeof f.id === "number" ? f.id : 0;
    const r = f.r as WireRecord | undefined;
    const names = r && typeof r === "object" ? Object.keys(r) : [];
    try {
      if (names.length !== 1) throw new Fail(400, "a request names exactly one method");
      const method = names[0]!;
      const params = ((r as WireRecord)[method] ?? {}) as WireRecord;
      if (method === "ping") return { id, r: { ok: {} } };
      const live = state.sessions.get(session.token);
      if (!live) throw new Fail(401, "unauthorized");
      const route = routes.find((x) => x.rpc === method);
      if (!route) throw new Fail(404, `unknown method ${method}`);
      const args: Args = route.paramsAreBody ? { body: params } : { ...params };
      const reply = route.handler(context(live), args);
      return { id, r: { ok: reply ?? null } };
    } catch (err) {
      const status = err instanceof Fail ? err.status : 500;
      const msg = err instanceof Fail ? err.message : "internal error";
      return { id, r: { err: { code: statusCode[status] ?? "internal", msg } } };
    }
  }

  const apiPort = await listen(apiServer, options.apiPort ?? 3000, host);
  let storagePort: number;
  try {
    storagePort = await listen(storageServer, options.storagePort ?? 9000, host);
  } catch (err) {
    apiServer.close();
    throw err;
  }
  storageOrigin = `http://${host}:${storagePort}`;

  return {
    apiOrigin: `http://${host}:${apiPort}`,
    storageOrigin,
    state,
    requests,
    async close() {
      for (const s of sockets) s.ws.terminate();
      for (const s of hungUpgrades) s.destroy();
      wss.close();
      const closing = [apiServer, storageServer].map(
        (srv) =>
          new Promise<void>((resolve) => {
            srv.close(() => resolve());
            srv.closeAllConnections();
          }),
      );
      await Promise.all(closing);
    },
  };
}
