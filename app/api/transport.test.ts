import { afterEach, describe, expect, it, vi } from "vitest";
import { cbor, recordingFetch, type Reply } from "../../tests/unit/api/recording-fetch";
import { ApiClient } from "./client";
import { setRequestRecorder, type RequestLogEntry } from "./dev-request-log";
import { HttpError, RpcError } from "./errors";
import { logger } from "../host/logger";
import type { WsRpc } from "./rpc";
import { WireDecodeError, type WireValue } from "./wire";

const BASE = "http://127.0.0.1:3000";
const client = (reply: (n: number) => Reply | Promise<Reply> = () => cbor({}), options = {}) => {
  let n = 0;
  const rec = recordingFetch(() => reply(n++));
  return { c: new ApiClient(BASE, { fetch: rec.fetch, ...options }), rec };
};
const errorOf = (p: Promise<unknown>) =>
  p.then(
    () => undefined,
    (e: unknown) => e,
  );

// What the client hands to the developer request log, in the order it hands it over.
let logging = false;
let logged: Omit<RequestLogEntry, "id">[] = [];
setRequestRecorder({ isEnabled: () => logging, record: (entry) => logged.push(entry) });

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  logging = false;
  logged = [];
});

describe("request headers", () => {
  it.each([
    [{ appVersion: "1.0.5", platform: "desktop" }, "desktop/1.0.5"],
    [{ appVersion: "1.0.5" }, "1.0.5"],
    [{ appVersion: "v".repeat(62), platform: "desktop" }, ("desktop/" + "v".repeat(62)).slice(0, 64)],
    [{ platform: "desktop" }, undefined],
  ])("X-Client-Version for %j", async (options, expected) => {
    const { c, rec } = client(undefined, options);
    await c.getVersionInfo();
    expect(rec.sent[0]!.headers["X-Client-Version"]).toBe(expected);
  });

  it("sends the bearer token only while a non-empty one is set", async () => {
    const { c, rec } = client();
    await c.getProfile();
    c.setSessionToken("");
    await c.getProfile();
    c.setSessionToken("tok");
    await c.getProfile();
    c.clearSessionToken();
    await c.getProfile();
    expect(rec.sent.map((s) => s.headers.Authorization)).toEqual([
      undefined,
      undefined,
      "Bearer tok",
      undefined,
    ]);
    expect(rec.sent.every((s) => s.headers["Content-Type"] === "application/cbor")).toBe(true);
  });
});

describe("REST replies", () => {
  it("a 204 gives undefined without reading the body; a 200 with an empty body is a decoding error", async () => {
    const { c, rec } = client((n) => (n < 4 ? { status: 204 } : { status: 200 }));
    expect(await c.registerDevice({})).toBeUndefined();
    expect(await c.updatePublicKey(new Uint8Array(1))).toBeUndefined();
    expect(await c.transferProjectOwner("p", { new_owner_id: "u" })).toBeUndefined();
    expect(await c.deleteAccount({ auth_secret: new Uint8Array(1) })).toBeUndefined();
    expect(rec.responses.map((r) => r.reads)).toEqual([0, 0, 0, 0]);
    expect(await errorOf(c.registerDevice({}))).toBeInstanceOf(WireDecodeError);
  });

  it.each<[string, Reply, string, number]>([
    ["CBOR error text", { status: 404, body: cbor({ error: "gone" }).body }, "gone", 404],
    ["HTML body", { status: 500, body: "<html>oops</html>" }, "Request failed: 500", 500],
    ["empty error text", { status: 409, body: cbor({ error: "" }).body }, "Request failed: 409", 409],
    [
      "error that is not text",
      { status: 400, body: cbor({ error: { x: 1 } }).body },
      "Request failed: 400",
      400,
    ],
    ["no body", { status: 429 }, "Request failed: 429", 429],
  ])("failure status with %s", async (_name, reply, message, status) => {
    const { c } = client(() => reply);
    const err = (await errorOf(c.getVersionInfo())) as HttpError;
    expect(err).toBeInstanceOf(HttpError);
    expect([err.name, err.message, err.status]).toEqual(["HttpError", message, status]);
  });

  it("passes a network failure on unchanged", async () => {
    const failure = new TypeError("connection refused");
    const c = new ApiClient(BASE, { fetch: () => Promise.reject(failure) });
    expect(await errorOf(c.getInvitations())).toBe(failure);
  });
});

describe("RPC route", () => {
  const ws = (call: WsRpc["call"]): WsRpc => ({ call, handleFrame: () => false, rejectAll: () => {} });

  it("turns an RPC error with a status into HttpError, keeps a time-out, never retries over REST", async () => {
    const { c, rec } = client();
    c.setWsTransport(ws(() => Promise.reject(new RpcError("nope", "forbidden", 403))));
    const denied = (await errorOf(c.getProfile())) as HttpError;
    expect([denied instanceof HttpError, denied.message, denied.status]).toEqual([true, "nope", 403]);
    const timeout = new RpcError("RPC version.get timed out", "timeout", 0);
    c.setWsTransport(ws(() => Promise.reject(timeout)));
    expect(await errorOf(c.getVersionInfo())).toBe(timeout);
    const closed = new Error("WebSocket closed");
    c.setWsTransport(ws(() => Promise.reject(closed)));
    expect(await errorOf(c.listSessions())).toBe(closed);
    expect(rec.sent).toEqual([]);
  });

  it("reads the transport once per call", async () => {
    const { c, rec } = client();
    let finish!: (v: WireValue) => void;
    c.setWsTransport(ws(() => new Promise((r) => (finish = r))));
    const first = c.getVersionInfo();
    c.setWsTransport(null);
    await c.getVersionInfo();
    finish({ rpc: true });
    expect(await first).toEqual({ rpc: true });
    expect(rec.sent).toHaveLength(1);
  });
});

describe("validateSession", () => {
  it.each<[string, Reply, string]>([
    ["200", { status: 200 }, "valid"],
    ["204", { status: 204 }, "valid"],
    ["401", { status: 401 }, "invalid"],
    ["403", { status: 403 }, "invalid"],
    ["404", { status: 404 }, "offline"],
    ["500", { status: 500 }, "offline"],
  ])("%s gives %s without reading the body", async (_name, reply, expected) => {
    const { c, rec } = client(() => reply);
    c.setWsTransport({
      call: () => Promise.reject(new Error("not used")),
      handleFrame: () => false,
      rejectAll: () => {},
    });
    expect(await c.validateSession()).toBe(expected);
    expect(rec.sent.map((s) => [s.method, s.url])).toEqual([["GET", `${BASE}/v1/auth/profile`]]);
    expect(rec.responses[0]!.reads).toBe(0);
  });

  it("an invalid answer for a token replaced while the probe ran is asked again with the new token", async () => {
    const { c, rec } = client((n) => {
      if (n === 0) c.setSessionToken("new");
      return { status: n === 0 ? 401 : 200 };
    });
    c.setSessionToken("old");
    expect(await c.validateSession()).toBe("valid");
    expect(rec.sent.map((s) => s.headers.Authorization)).toEqual(["Bearer old", "Bearer new"]);
  });

  it("a network failure gives offline and is logged", async () => {
    const log = vi.spyOn(logger, "error").mockImplementation(() => {});
    const c = new ApiClient(BASE, { fetch: () => Promise.reject(new Error("unreachable")) });
    expect(await c.validateSession()).toBe("offline");
    expect(log).toHaveBeenCalledWith("api.validateSession: unreachable");
  });

  it("aborts a request that gets no answer within 10 s", async () => {
    vi.useFakeTimers();
    vi.spyOn(logger, "error").mockImplementation(() => {});
    let signal: AbortSignal | undefined;
    const c = new ApiClient(BASE, {
      fetch: (_url, init) =>
        new Promise((_resolve, reject) => {
          signal = init?.signal;
          signal?.addEventListener("abort", () => reject(new Error("Request cancelled")));
        }),
    });
    const state = c.validateSession();
    await vi.advanceTimersByTimeAsync(9_999);
    expect(signal?.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await state).toBe("offline");
    expect(signal?.aborted).toBe(true);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("presigned transfers", () => {
  it("upload sends the bytes with only the octet-stream type; a failure carries status, text and body", async () => {
    const { c, rec } = client((n) =>
      n === 0 ? { status: 200 } : { status: 403, statusText: "Forbidden", body: "denied" },
    );
    c.setSessionToken("secret");
    await c.uploadToPresignedUrl("http://127.0.0.1:9000/b/k?sig=1", new Uint8Array([1, 2]));
    const err = (await errorOf(
      c.uploadToPresignedUrl("http://127.0.0.1:9000/b/k", new Uint8Array(1)),
    )) as HttpError;
    expect([err.message, err.status]).toEqual(["Presigned upload failed: 403 Forbidden body=denied", 403]);
    expect(rec.sent[0]).toMatchObject({
      method: "PUT",
      url: "http://127.0.0.1:9000/b/k?sig=1",
      body: new Uint8Array([1, 2]),
    });
    expect(rec.sent[0]!.headers).toEqual({ "Content-Type": "application/octet-stream" });
  });

  it("download sends no headers and returns the bytes; a failure names the status", async () => {
    const { c, rec } = client((n) => (n === 0 ? { body: new Uint8Array([7, 8]) } : { status: 404 }));
    c.setSessionToken("secret");
    expect(await c.downloadFromPresignedUrl("http://127.0.0.1:9000/x")).toEqual(new Uint8Array([7, 8]));
    const err = (await errorOf(c.downloadFromPresignedUrl("http://127.0.0.1:9000/x"))) as HttpError;
    expect([err.message, err.status]).toEqual(["Presigned download failed: 404", 404]);
    expect(rec.sent[0]!.headers).toEqual({});
  });
});

describe("developer request log", () => {
  it("records nothing and clones nothing while off", async () => {
    const { c, rec } = client();
    await c.getVersionInfo();
    c.setWsTransport({ call: async () => ({ ok: 1 }), handleFrame: () => false, rejectAll: () => {} });
    await c.getVersionInfo();
    expect(logged).toEqual([]);
    expect(rec.responses[0]!.clones).toBe(0);
  });

  it("labels REST calls by method and path after /v1, presigned URLs by path alone, RPC by name", async () => {
    logging = true;
    const { c } = client((n) =>
      n === 0
        ? cbor({ results: [] })
        : n === 1
          ? { status: 404, body: cbor({ error: "gone" }).body }
          : { body: new Uint8Array(3) },
    );
    await c.pull({ since: 3 });
    await errorOf(c.deleteNote("0190d4c3-a2b1-7e3f-8c6d-5e4f3a2b1c0d"));
    await c.downloadFromPresignedUrl("http://127.0.0.1:9000/bucket/key?X-Sig=secret");
    c.setWsTransport({ call: async () => ({ ok: 1 }), handleFrame: () => false, rejectAll: () => {} });
    await c.getVersionInfo();
    c.setWsTransport({
      call: () => Promise.reject(new RpcError("denied", "forbidden", 403)),
      handleFrame: () => false,
      rejectAll: () => {},
    });
    await errorOf(c.listSessions());
    await vi.waitFor(() => expect(logged).toHaveLength(5));
    const entries = [...logged].sort((a, b) => a.label.localeCompare(b.label));
    expect(
      entries.map(({ transport, label, status, statusCode, requestBody, responseBody }) => ({
        transport,
        label,
        status,
        statusCode,
        requestBody,
        responseBody,
      })),
    ).toEqual([
      {
        transport: "HTTP",
        label: "DELETE /notes/0190d4c3-a2b1-7e3f-8c6d-5e4f3a2b1c0d",
        status: "err",
        statusCode: 404,
        requestBody: undefined,
        responseBody: '{\n  "error": "gone"\n}',
      },
      {
        transport: "HTTP",
        label: "GET /bucket/key",
        status: "ok",
        statusCode: 200,
        requestBody: undefined,
        responseBody: "3 bytes",
      },
      {
        transport: "HTTP",
        label: "GET /sync/pull?since=3",
        status: "ok",
        statusCode: 200,
        requestBody: undefined,
        responseBody: '{\n  "results": []\n}',
      },
      {
        transport: "WS",
        label: "sessions.list",
        status: "err",
        statusCode: 403,
        requestBody: "{}",
        responseBody: "denied",
      },
      {
        transport: "WS",
        label: "version.get",
        status: "ok",
        statusCode: undefined,
        requestBody: "{}",
        responseBody: '{\n  "ok": 1\n}',
      },
    ]);
  });

  it("shows a reply that is no CBOR by its size and a failure without a reply by its message", async () => {
    logging = true;
    // The fake server's HTML error page.
    const html = "<html><body>Server error</body></html>";
    const { c } = client((n) => {
      if (n === 0) return { status: 502, body: html };
      throw new TypeError("network down");
    });
    await errorOf(c.getVersionInfo());
    await errorOf(c.getVersionInfo());
    await vi.waitFor(() => expect(logged).toHaveLength(2));
    expect(logged.map(({ durationMs: _, ...entry }) => entry)).toEqual([
      {
        transport: "HTTP",
        label: "GET /version",
        status: "err",
        statusCode: 502,
        requestBody: undefined,
        responseBody: `${html.length} bytes`,
      },
      { transport: "HTTP", label: "GET /version", status: "err", responseBody: "network down" },
    ]);
  });

  it("adds entries in order of completion", async () => {
    logging = true;
    let releaseFirst = () => {};
    const firstHeld = new Promise<void>((resolve) => (releaseFirst = resolve));
    const { c } = client(async (n) => {
      if (n === 0) await firstHeld;
      return cbor({ n });
    });
    const first = c.pull({ since: 1 });
    await c.pull({ since: 2 });
    await vi.waitFor(() => expect(logged).toHaveLength(1));
    releaseFirst();
    await first;
    await vi.waitFor(() => expect(logged).toHaveLength(2));
    expect(logged.map((e) => e.label)).toEqual(["GET /sync/pull?since=2", "GET /sync/pull?since=1"]);
  });
});
