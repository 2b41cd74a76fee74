// What travels between the page and the host for one command. Both transports (the web view's
// command scheme and the Node harness) carry exactly these fields.

export interface HostRequest {
  cmd: string;
  /** The arguments as JSON text (an object); absent when the command carries a raw body. */
  json?: string;
  /** A raw body (file contents), with its arguments in `headers`. */
  body?: Uint8Array;
  headers: Record<string, string>;
}

export type HostResponse =
  { kind: "json"; value: unknown } | { kind: "bytes"; data: Uint8Array } | { kind: "error"; message: string };

export interface Transport {
  send(request: HostRequest): Promise<HostResponse>;
}
