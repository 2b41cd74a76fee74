// How the API client carries a call: REST under /v1 with CBOR bodies, or RPC over the attached
// WebSocket; how failures become typed errors; the session probe and presigned transfers.
import { errorMessage, HttpError, RpcError } from "./errors";
import type { ApiFetch, ApiFetchResponse } from "./http-types";
import { logger } from "../host/logger";
import { recordedRpc, wrapFetchForRequestLog } from "./request-log";
import type { WsRpc } from "./rpc";
import { decodeWire, encodeWire, type WireRecord, type WireValue } from "./wire";

export const sessionCheckTimeoutMs = 10_000;

export interface ApiClientOptions {
  sessionToken?: string;
  /** Performs one HTTP exchange; the host's HTTP commands in the application. */
  fetch?: ApiFetch;
  appVersion?: string;
  platform?: string;
  /** How long the session probe waits before it aborts (10 s). */
  sessionCheckTimeoutMs?: number;
}

export type SessionState = "valid" | "invalid" | "offline";

type Verb = "GET" | "POST" | "PUT" | "PATCH" | "DELETE";

async function bodyBytes(response: ApiFetchResponse): Promise<Uint8Array> {
  return new Uint8Array(await response.arrayBuffer());
}

export async function httpErrorFromResponse(response: ApiFetchResponse): Promise<HttpError> {
  let message = `Request failed: ${response.status}`;
  try {
    const decoded = decodeWire(await bodyBytes(response));
    if (
      typeof decoded === "object" &&
      decoded !== null &&
      !Array.isArray(decoded) &&
      !(decoded instanceof Uint8Array)
    ) {
      const error = (decoded as WireRecord).error;
      if (typeof error === "string" && error !== "") message = error;
    }
  } catch {
    // an unreadable or non-CBOR error body leaves the generic text
  }
  return new HttpError(message, response.status);
}

const defaultFetch: ApiFetch = (url, init) => globalThis.fetch(url, init as RequestInit);

export class ApiTransport {
  readonly baseUrl: string;
  sessionToken: string | undefined;
  readonly fetch: ApiFetch;
  readonly appVersion: string | undefined;
  readonly platform: string | undefined;
  wsTransport: WsRpc | null = null;
  private readonly sessionCheckTimeoutMs: number;

  constructor(baseUrl: string, options: ApiClientOptions = {}) {
    this.baseUrl = baseUrl.replace(/\/+$/, "");
    this.sessionToken = options.sessionToken;
    this.appVersion = options.appVersion;
    this.platform = options.platform;
    this.sessionCheckTimeoutMs = options.sessionCheckTimeoutMs ?? sessionCheckTimeoutMs;
    this.fetch = wrapFetchForRequestLog(options.fetch ?? defaultFetch, this.baseUrl);
  }

  setSessionToken(token: string): void {
    this.sessionToken = token;
  }

  clearSessionToken(): void {
    this.sessionToken = undefined;
  }

  setWsTransport(transport: WsRpc | null): void {
    this.wsTransport = transport;
  }

  clientVersionHeader(): string | undefined {
    if (!this.appVersion) return undefined;
    const value = this.platform ? `${this.platform}/${this.appVersion}` : this.appVersion;
    return value.slice(0, 64);
  }

  headers(): Record<string, string> {
    const headers: Record<string, string> = { "Content-Type": "application/cbor" };
    if (this.sessionToken) headers.Authorization = `Bearer ${this.sessionToken}`;
    const version = this.clientVersionHeader();
    if (version !== undefined) headers["X-Client-Version"] = version;
    return headers;
  }

  private async request(verb: Verb, path: string, body?: WireValue): Promise<WireValue> {
    const init = {
      method: verb,
      headers: this.headers(),
      body: body === undefined ? undefined : encodeWire(body),
    };
    const response = await this.fetch(`${this.baseUrl}/v1${path}`, init);
    if (!response.ok) throw await httpErrorFromResponse(response);
    if (verb !== "GET" && response.status === 204) return undefined;
    return decodeWire(await bodyBytes(response));
  }

  protected get(path: string): Promise<WireValue> {
    return this.request("GET", path);
  }
  protected post(path: string, body?: WireValue): Promise<WireValue> {
    return this.request("POST", path, body);
  }
  protected put(path: string, body?: WireValue): Promise<WireValue> {
    return this.request("PUT", path, body);
  }
  protected patch(path: string, body?: WireValue): Promise<WireValue> {
    return this.request("PATCH", path, body);
  }
  protected del(path: string, body?: WireValue): Promise<WireValue> {
    return this.request("DELETE", path, body);
  }

  /** The RPC route while a socket is attached, else the REST form. A failed RPC is never retried. */
  protected async via(
    method: string,
    params: WireRecord,
    rest: () => Promise<WireValue>,
  ): Promise<WireValue> {
    const ws = this.wsTransport;
    if (ws === null) return rest();
    try {
      return await recordedRpc(method, params, () => ws.call(method, params));
    } catch (err) {
      if (err instanceof RpcError && err.status > 0) throw new HttpError(err.message, err.status);
      throw err;
    }
  }

  protected notImplemented(name: string): never {
    throw new Error(`ApiClient.${name} is not implemented`);
  }

  /**
   * Probes the session over HTTP (even while a socket is attached); never fails. "invalid" is
   * about the token in use: an answer for a token replaced while the probe ran (a password change
   * hands out a new session) is asked again with the new one.
   */
  async validateSession(): Promise<SessionState> {
    for (;;) {
      const token = this.sessionToken;
      const state = await this.probeSession();
      if (state !== "invalid" || this.sessionToken === token) return state;
    }
  }

  private async probeSession(): Promise<SessionState> {
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), this.sessionCheckTimeoutMs);
    try {
      const response = await this.fetch(`${this.baseUrl}/v1/auth/profile`, {
        method: "GET",
        headers: this.headers(),
        signal: controller.signal,
      });
      // The body is not needed: let the host drop it instead of keeping it until read.
      void response.body?.cancel().catch(() => {});
      if (response.ok) return "valid";
      if (response.status === 401 || response.status === 403) return "invalid";
      return "offline";
    } catch (err) {
      logger.error(`api.validateSession: ${errorMessage(err)}`);
      return "offline";
    } finally {
      clearTimeout(timer);
    }
  }

  /** PUT of the bytes to a storage URL, without the API's headers. */
  async uploadToPresignedUrl(url: string, bytes: Uint8Array): Promise<void> {
    const response = await this.fetch(url, {
      method: "PUT",
      headers: { "Content-Type": "application/octet-stream" },
      body: bytes,
    });
    if (!response.ok) {
      let text: string;
      try {
        text = await response.text();
      } catch {
        text = "<no body>";
      }
      throw new HttpError(
        `Presigned upload failed: ${response.status} ${response.statusText} body=${text}`,
        response.status,
      );
    }
    void response.body?.cancel().catch(() => {});
  }

  /** GET of a storage URL with no headers at all. */
  async downloadFromPresignedUrl(url: string): Promise<Uint8Array> {
    const response = await this.fetch(url, { method: "GET" });
    if (!response.ok) throw new HttpError(`Presigned download failed: ${response.status}`, response.status);
    return bodyBytes(response);
  }
}
