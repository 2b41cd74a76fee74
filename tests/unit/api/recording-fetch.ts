// A fetch that records what the client sends and answers from a script: for the client's own tests.
import type { ApiFetch, ApiFetchInit, ApiFetchResponse } from "../../../app/api/http-types";
import { encodeWire, type WireValue } from "../../../app/api/wire";

export interface Reply {
  status?: number;
  statusText?: string;
  body?: Uint8Array | string;
}

export interface Sent {
  url: string;
  method: string | undefined;
  headers: Record<string, string>;
  body: Uint8Array | undefined;
  signal: AbortSignal | undefined;
}

export function fakeResponse(reply: Reply, url = ""): ApiFetchResponse & { reads: number; clones: number } {
  const status = reply.status ?? 200;
  const bytes =
    typeof reply.body === "string" ? new TextEncoder().encode(reply.body) : (reply.body ?? new Uint8Array());
  const response = {
    ok: status >= 200 && status <= 299,
    status,
    statusText: reply.statusText ?? "",
    url,
    reads: 0,
    clones: 0,
    async arrayBuffer() {
      response.reads++;
      return bytes.slice().buffer;
    },
    async text() {
      response.reads++;
      return new TextDecoder().decode(bytes);
    },
    clone() {
      response.clones++;
      return fakeResponse(reply, url);
    },
  };
  return response;
}

export const cbor = (value: WireValue): Reply => ({ body: encodeWire(value) });

export function recordingFetch(answer: (sent: Sent) => Reply | Promise<Reply> = () => cbor({})) {
  const sent: Sent[] = [];
  const responses: ReturnType<typeof fakeResponse>[] = [];
  const fetch: ApiFetch = async (url: string, init?: ApiFetchInit) => {
    const entry: Sent = {
      url,
      method: init?.method,
      headers: { ...(init?.headers ?? {}) },
      body: init?.body,
      signal: init?.signal,
    };
    sent.push(entry);
    const response = fakeResponse(await answer(entry), url);
    responses.push(response);
    return response;
  };
  return { fetch, sent, responses };
}
