import { decodeRows, ROWS_CONTENT_TYPE } from "./rowsCodec";
import type { HostRequest, HostResponse, Transport } from "./transport";

// The host answers commands on its own URL scheme: a POST to pemra-ipc://localhost/<command>
// whose body is the JSON arguments or the raw bytes. Replies come back as the response body:
// JSON (application/json), bytes (application/octet-stream), a select's rows (decoded here) or,
// with a non-2xx status, the error text. Every command names the page load it comes from (the number the host answers to
// a POST on the bare base, once per page load), so that the host can refuse what a replaced page
// still had on its way.
export const COMMAND_BASE = "pemra-ipc://localhost/";
export const PAGE_LOAD_HEADER = "Pemra-Page-Load";

export function createWebviewTransport(base: string = COMMAND_BASE): Transport {
  let pageLoad: Promise<string> | undefined;
  const learnPageLoad = async (): Promise<string> => {
    const response = await fetch(base, { method: "POST" });
    const text = await response.text();
    if (!response.ok || !/^[1-9][0-9]*$/.test(text)) throw new Error(`no page load from the host: ${text}`);
    return text;
  };
  return {
    async send(request: HostRequest): Promise<HostResponse> {
      pageLoad ??= learnPageLoad().catch((err: unknown) => {
        pageLoad = undefined;
        throw err;
      });
      const headers: Record<string, string> = { ...request.headers, [PAGE_LOAD_HEADER]: await pageLoad };
      let body: BodyInit;
      if (request.body !== undefined) {
        headers["Content-Type"] = "application/octet-stream";
        body = request.body as Uint8Array<ArrayBuffer>;
      } else {
        headers["Content-Type"] = "application/json";
        body = request.json ?? "{}";
      }
      const response = await fetch(base + encodeURIComponent(request.cmd), { method: "POST", headers, body });
      if (!response.ok) return { kind: "error", message: await response.text() };
      const type = response.headers.get("Content-Type") ?? "";
      if (type.startsWith(ROWS_CONTENT_TYPE)) {
        return { kind: "json", value: decodeRows(new Uint8Array(await response.arrayBuffer())) };
      }
      if (type.startsWith("application/octet-stream")) {
        return { kind: "bytes", data: new Uint8Array(await response.arrayBuffer()) };
      }
      const text = await response.text();
      return { kind: "json", value: text === "" ? null : (JSON.parse(text) as unknown) };
    },
  };
}
