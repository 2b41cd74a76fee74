import type { HostRequest, Transport } from "./transport";
import { createWebviewTransport } from "./webview-transport";

export type { HostRequest, HostResponse, Transport } from "./transport";

export interface InvokeOptions {
  /** Request headers; a raw-body command carries its arguments here (`path`, `options`). */
  headers?: Record<string, string>;
}

let transport: Transport | undefined;

/** Selects the transport for `invoke` (tests hand in the harness transport). */
export function setTransport(next: Transport | undefined): void {
  transport = next;
}

function currentTransport(): Transport {
  if (transport) return transport;
  if (typeof location !== "undefined" && location.protocol === "pemra:") {
    transport = createWebviewTransport();
    return transport;
  }
  throw new Error("no host transport: call setTransport() first");
}

type RawBody = Uint8Array | ArrayBuffer | ArrayBufferView | Blob;

function isBlob(value: unknown): value is Blob {
  return typeof Blob !== "undefined" && value instanceof Blob;
}

function isRawBody(value: unknown): value is RawBody {
  return value instanceof ArrayBuffer || ArrayBuffer.isView(value) || isBlob(value);
}

function viewBytes(view: ArrayBufferView): Uint8Array {
  return new Uint8Array(view.buffer, view.byteOffset, view.byteLength);
}

// Blobs are read into bytes before anything is sent: the web view must never get a Blob body.
async function toBytes(value: RawBody): Promise<Uint8Array> {
  if (isBlob(value)) return new Uint8Array(await value.arrayBuffer());
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  return viewBytes(value);
}

async function readBlobs(value: unknown): Promise<unknown> {
  if (isBlob(value)) return toBytes(value);
  if (Array.isArray(value)) return Promise.all(value.map(readBlobs));
  if (value !== null && typeof value === "object" && !isRawBody(value) && !(value instanceof Map)) {
    const out: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(value)) out[k] = await readBlobs(v);
    return out;
  }
  return value;
}

function hasBlob(value: unknown): boolean {
  if (isBlob(value)) return true;
  if (Array.isArray(value)) return value.some(hasBlob);
  if (value !== null && typeof value === "object" && !isRawBody(value) && !(value instanceof Map)) {
    return Object.values(value).some(hasBlob);
  }
  return false;
}

// Byte strings travel as arrays of numbers 0-255, maps as plain objects.
function replacer(_key: string, value: unknown): unknown {
  if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value));
  if (ArrayBuffer.isView(value) && !(value instanceof DataView)) return Array.from(viewBytes(value));
  if (value instanceof Map) return Object.fromEntries(value);
  return value;
}

/** Encodes one command the way every transport carries it. */
export async function encodeRequest(
  cmd: string,
  args?: unknown,
  options?: InvokeOptions,
): Promise<HostRequest> {
  const headers = { ...(options?.headers ?? {}) };
  if (isRawBody(args)) return { cmd, body: await toBytes(args), headers };
  const plain = hasBlob(args) ? await readBlobs(args) : args;
  return { cmd, json: JSON.stringify(plain ?? {}, replacer), headers };
}

/**
 * Calls a host command. `args` is an object of named (camelCase) arguments, or raw bytes for the
 * commands that take a body. Resolves with the JSON answer or, for byte answers, a Uint8Array;
 * rejects with an Error carrying the host's text.
 */
export async function invoke<T = unknown>(cmd: string, args?: unknown, options?: InvokeOptions): Promise<T> {
  const request = await encodeRequest(cmd, args, options);
  const response = await currentTransport().send(request);
  switch (response.kind) {
    case "json":
      return response.value as T;
    case "bytes":
      return response.data as T;
    case "error":
      throw new Error(response.message);
  }
}

/** Turns an answer that is raw bytes or an array of numbers into a Uint8Array. */
export function asBytes(value: unknown): Uint8Array {
  if (value instanceof Uint8Array) return value;
  if (Array.isArray(value)) return Uint8Array.from(value as number[]);
  throw new Error("expected bytes from the host");
}
