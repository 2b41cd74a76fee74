// Times API exchanges for the developer request log. Recording never delays or changes a call's
// result: a response is handed back at once and recorded from a clone in the background.
import { renderDevBody } from "./dev-body";
import { isDevToolsEnabled, recordRequest } from "./dev-request-log";
import { errorMessage, RpcError } from "./errors";
import type { ApiFetch, ApiFetchInit } from "./http-types";
import { decodeWire, type WireValue } from "./wire";

const now = () => (typeof performance !== "undefined" ? performance.now() : Date.now());

/** How a URL is shown in the log: the API path with its query, any other URL by its path alone. */
export function cleanPath(url: string, baseUrl: string): string {
  const api = `${baseUrl}/v1`;
  if (url.startsWith(api)) return url.slice(api.length) || "/";
  if (url.startsWith(baseUrl)) return url.slice(baseUrl.length) || "/";
  try {
    return new URL(url).pathname;
  } catch {
    return url;
  }
}

function renderBytes(bytes: Uint8Array, isApi: boolean, fallback: string): string | undefined {
  if (!isApi) return fallback;
  try {
    return renderDevBody(decodeWire(bytes));
  } catch {
    return fallback;
  }
}

export function wrapFetchForRequestLog(fetch: ApiFetch, baseUrl: string): ApiFetch {
  return async (url: string, init?: ApiFetchInit) => {
    if (!isDevToolsEnabled()) return fetch(url, init);
    const method = (init?.method ?? "GET").toUpperCase();
    const label = `${method} ${cleanPath(url, baseUrl)}`;
    const started = now();
    let response;
    try {
      response = await fetch(url, init);
    } catch (err) {
      recordRequest({
        transport: "HTTP",
        label,
        status: "err",
        responseBody: errorMessage(err),
        durationMs: now() - started,
      });
      throw err;
    }
    const isApi = url.startsWith(`${baseUrl}/v1`);
    const copy = response.clone();
    const requestBody =
      init?.body instanceof Uint8Array
        ? renderBytes(init.body, isApi, `Uint8Array(${init.body.length})`)
        : undefined;
    void (async () => {
      let responseBody: string | undefined;
      try {
        const bytes = new Uint8Array(await copy.arrayBuffer());
        responseBody = renderBytes(bytes, isApi, `${bytes.length} bytes`);
      } catch {
        responseBody = undefined;
      }
      recordRequest({
        transport: "HTTP",
        label,
        status: response.ok ? "ok" : "err",
        statusCode: response.status,
        requestBody,
        responseBody,
        durationMs: now() - started,
      });
    })();
    return response;
  };
}

/** Runs one RPC call, recording it when the developer statistics are on at its start. */
export async function recordedRpc(
  method: string,
  params: WireValue,
  call: () => Promise<WireValue>,
): Promise<WireValue> {
  if (!isDevToolsEnabled()) return call();
  const started = now();
  try {
    const result = await call();
    recordRequest({
      transport: "WS",
      label: method,
      status: "ok",
      requestBody: renderDevBody(params),
      responseBody: renderDevBody(result),
      durationMs: now() - started,
    });
    return result;
  } catch (err) {
    recordRequest({
      transport: "WS",
      label: method,
      status: "err",
      statusCode: err instanceof RpcError && err.status > 0 ? err.status : undefined,
      requestBody: renderDevBody(params),
      responseBody: errorMessage(err),
      durationMs: now() - started,
    });
    throw err;
  }
}
