// The fetch the API client uses in the application: every exchange goes through the host's HTTP
// commands (the page's own fetch is not used), wrapped into a small response object whose body is
// read from the host chunk by chunk, only when asked for.
import { asBytes, invoke as hostInvoke, type InvokeOptions } from "../host/invoke";
import type { ApiFetchInit, ApiFetchResponse } from "./http-types";

/** The host's `invoke`; a wrapper must hand `options` on (a request body's config travels there). */
export type InvokeFn = (cmd: string, args?: unknown, options?: InvokeOptions) => Promise<unknown>;

/** Statuses that carry no body: the host is never asked for one. */
export const noBodyStatuses: ReadonlySet<number> = new Set([101, 103, 204, 205, 304]);

export function requestCancelled(): Error {
  return new Error("Request cancelled");
}

interface SendAnswer {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  rid: number;
}

function toBytes(answer: unknown): Uint8Array {
  if (answer instanceof ArrayBuffer) return new Uint8Array(answer);
  return asBytes(answer);
}

// One response body in the host, shared by a response and its clones: it is read at most once
// and every handle gets the same bytes.
class HostBody {
  private reading: Promise<Uint8Array> | undefined;
  private handles = 1;
  private dropped = 0;
  private finished = false;
  private cancelSent = false;
  private aborted = false;
  private abortReading: ((err: Error) => void) | undefined;

  constructor(
    private readonly invoke: InvokeFn,
    private readonly rid: number | null,
  ) {
    if (rid === null) this.finished = true;
  }

  read(): Promise<Uint8Array> {
    this.reading ??= this.readAll();
    return this.reading;
  }

  addHandle(): void {
    this.handles++;
  }

  /** A handle gave its body up; once every handle has, and nothing is reading, the host drops it. */
  drop(): void {
    this.dropped++;
    if (this.dropped >= this.handles && this.reading === undefined) this.cancel();
  }

  /** The caller aborted after the response arrived. */
  abort(): void {
    if (this.finished) return;
    this.aborted = true;
    this.cancel();
    this.abortReading?.(requestCancelled());
  }

  private cancel(): void {
    if (this.cancelSent || this.finished || this.rid === null) return;
    this.cancelSent = true;
    this.finished = true;
    this.invoke("plugin:http|fetch_cancel_body", { rid: this.rid }).catch(() => {});
  }

  private async readAll(): Promise<Uint8Array> {
    if (this.rid === null) return new Uint8Array(0);
    if (this.aborted) throw requestCancelled();
    if (this.cancelSent) throw new Error("response body was cancelled");
    const aborted = new Promise<never>((_, reject) => (this.abortReading = reject));
    aborted.catch(() => {});
    const chunks: Uint8Array[] = [];
    let total = 0;
    try {
      for (;;) {
        const chunk = toBytes(
          await Promise.race([this.invoke("plugin:http|fetch_read_body", { rid: this.rid }), aborted]),
        );
        if (chunk.length === 0) throw new Error("malformed body chunk from the host");
        // The flag after the bytes: 1 when they are the body's last (a body already in comes
        // whole with its end), 0 when more is to be read.
        if (chunk.length > 1) {
          chunks.push(chunk.subarray(0, chunk.length - 1));
          total += chunk.length - 1;
        }
        if (chunk[chunk.length - 1] === 1) break;
      }
    } catch (err) {
      this.cancel();
      throw err;
    } finally {
      this.abortReading = undefined;
    }
    this.finished = true;
    // Nearly always the whole body is one chunk: it stands as it came (each reader gets a copy).
    if (chunks.length === 1) return chunks[0]!;
    const out = new Uint8Array(total);
    let at = 0;
    for (const c of chunks) {
      out.set(c, at);
      at += c.length;
    }
    return out;
  }
}

export class HostHeaders {
  constructor(private readonly pairs: readonly [string, string][]) {}
  get(name: string): string | null {
    const lower = name.toLowerCase();
    const values = this.pairs.filter(([k]) => k.toLowerCase() === lower).map(([, v]) => v);
    return values.length === 0 ? null : values.join(", ");
  }
  entries(): [string, string][] {
    return this.pairs.map(([k, v]) => [k, v]);
  }
}

export class HostResponse implements ApiFetchResponse {
  readonly ok: boolean;
  readonly status: number;
  readonly statusText: string;
  readonly url: string;
  readonly headers: HostHeaders;
  readonly body: { cancel(): Promise<void> };
  private dropped = false;

  constructor(
    meta: Omit<SendAnswer, "rid">,
    private readonly source: HostBody,
  ) {
    this.status = meta.status;
    this.ok = meta.status >= 200 && meta.status <= 299;
    this.statusText = meta.statusText ?? "";
    this.url = meta.url;
    this.headers = new HostHeaders(meta.headers ?? []);
    this.body = {
      cancel: async () => {
        if (this.dropped) return;
        this.dropped = true;
        this.source.drop();
      },
    };
  }

  async bytes(): Promise<Uint8Array> {
    if (this.dropped) throw new TypeError("response body was cancelled");
    return (await this.source.read()).slice();
  }

  async arrayBuffer(): Promise<ArrayBuffer> {
    return (await this.bytes()).buffer as ArrayBuffer;
  }

  async text(): Promise<string> {
    return new TextDecoder().decode(await this.bytes());
  }

  clone(): HostResponse {
    this.source.addHandle();
    return new HostResponse(
      { status: this.status, statusText: this.statusText, url: this.url, headers: this.headers.entries() },
      this.source,
    );
  }
}

export type HostFetch = (url: string, init?: ApiFetchInit) => Promise<HostResponse>;

/** A fetch over the host's HTTP commands. */
export function createHostFetch(invoke: InvokeFn = hostInvoke): HostFetch {
  const cancelRequest = (rid: number) => invoke("plugin:http|fetch_cancel", { rid }).catch(() => {});
  const cancelBody = (rid: number) => invoke("plugin:http|fetch_cancel_body", { rid }).catch(() => {});

  return async (url: string, init: ApiFetchInit = {}) => {
    const signal = init.signal;
    if (signal?.aborted) throw requestCancelled();
    const config = {
      method: (init.method ?? "GET").toUpperCase(),
      url,
      headers: Object.entries(init.headers ?? {}),
    };
    // A body goes as the command's raw body, the rest in a header: as JSON arguments its bytes
    // would travel as an array of numbers, which costs far more than the request itself.
    const rid = (await (init.body && init.body.length > 0
      ? invoke("plugin:http|fetch", init.body, {
          headers: { "client-config": encodeURIComponent(JSON.stringify(config)) },
        })
      : invoke("plugin:http|fetch", { clientConfig: { ...config, data: null } }))) as number;
    if (signal?.aborted) {
      void cancelRequest(rid);
      throw requestCancelled();
    }
    const sending = invoke("plugin:http|fetch_send", { rid }) as Promise<SendAnswer>;
    let answer: SendAnswer;
    if (signal) {
      answer = await new Promise<SendAnswer>((resolve, reject) => {
        const onAbort = () => {
          void cancelRequest(rid);
          reject(requestCancelled());
        };
        signal.addEventListener("abort", onAbort, { once: true });
        sending.then(
          (value) => {
            signal.removeEventListener("abort", onAbort);
            // Aborted while the answer was on its way: its body will never be read.
            if (signal.aborted) {
              if (!noBodyStatuses.has(value.status)) void cancelBody(value.rid);
            } else resolve(value);
          },
          (err: unknown) => {
            signal.removeEventListener("abort", onAbort);
            reject(signal.aborted ? requestCancelled() : err);
          },
        );
      });
    } else {
      answer = await sending;
    }
    const source = new HostBody(invoke, noBodyStatuses.has(answer.status) ? null : answer.rid);
    if (signal) signal.addEventListener("abort", () => source.abort(), { once: true });
    return new HostResponse(answer, source);
  };
}
