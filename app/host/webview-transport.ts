import type { HostRequest, HostResponse, Transport } from "./transport";

// The host answers commands on its own URL scheme: a POST to pemra-ipc://localhost/<command>
// whose body is the JSON arguments or the raw bytes. Replies come back as the response body:
// JSON (application/json), bytes (application/octet-stream) or, with a non-2xx status, the
// error text.
export const COMMAND_BASE = "pemra-ipc://localhost/";

export function createWebviewTransport(base: string = COMMAND_BASE): Transport {
  return {
    async send(request: HostRequest): Promise<HostResponse> {
      const headers: Record<string, string> = { ...request.headers };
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
      if (type.startsWith("application/octet-stream")) {
        return { kind: "bytes", data: new Uint8Array(await response.arrayBuffer()) };
      }
      const text = await response.text();
      return { kind: "json", value: text === "" ? null : (JSON.parse(text) as unknown) };
    },
  };
}
