import type { HostRequest, Transport } from "./transport";
import { createWebviewTransport } from "./webview-transport";

export type { HostRequest, HostResponse, Transport } from "./transport";

export interface InvokeOptions {
  /** Request headers; a raw-body command carries its arguments here (`path`, `options`). */
  headers?: Record<string, string>;
}

declare global {
  interface Window {
    /**
     * The command bridge of a browser test run (the page served over http://127.0.0.1 with its
     * commands carried to a headless host); put in by the test's init script, never by the host.
     */
    __PEMRA_BRIDGE__?: string;
  }
}

let transport: Transport | undefined;

// Only a bridge on this machine's loopback is taken, and only by a page that is not the host's.
const bridgeAddress = /^http:\/\/127\.0\.0\.1:[0-9]{1,5}\/[A-Za-z0-9/_-]*$/;

/** The test bridge's address when the page runs in a plain browser of a test run. */
export function testBridgeAddress(): string | undefined {
  if (typeof window === "undefined" || typeof location === "undefined") return undefined;
  const address = window.__PEMRA_BRIDGE__;
  if (location.protocol !== "http:" || typeof address !== "string" || !bridgeAddress.test(address))
    return undefined;
  return address;
}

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
  const bridge = testBridgeAddress();
  if (bridge !== undefined) {
    transport = createWebviewTransport(bridge);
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

const unusual = Symbol("unusual");

/**
 * The arguments with their byte strings and maps already turned into what `replacer` makes of
 * them, so that JSON.stringify needs no replacer: a replacer is called for every value written,
 * each byte of a byte string too, which made the text of a large statement slow. Anything but
 * plain objects, arrays, maps, byte strings and primitives answers `unusual`, and the replacer
 * writes those arguments as before.
 */
function replaced(value: unknown): unknown {
  if (value === null || typeof value !== "object") return value;
  if (value instanceof ArrayBuffer || (ArrayBuffer.isView(value) && !(value instanceof DataView)))
    return replacer("", value);
  if (Array.isArray(value)) {
    const out: unknown[] = new Array<unknown>(value.length);
    for (let i = 0; i < value.length; i++) {
      const item = replaced(value[i]);
      if (item === unusual) return unusual;
      out[i] = item;
    }
    return out;
  }
  const entries = value instanceof Map ? mapEntries(value) : plainEntries(value);
  if (entries === null) return unusual;
  const out: [string, unknown][] = [];
  for (const [key, item] of entries) {
    const converted = replaced(item);
    if (converted === unusual) return unusual;
    out.push([key, converted]);
  }
  // As own members, whatever the key ("__proto__" too).
  return Object.fromEntries(out);
}

function mapEntries(map: Map<unknown, unknown>): [string, unknown][] | null {
  const entries: [string, unknown][] = [];
  for (const [key, item] of map) {
    if (typeof key !== "string" && typeof key !== "number") return null;
    entries.push([String(key), item]);
  }
  return entries;
}

function plainEntries(value: object): [string, unknown][] | null {
  const proto = Object.getPrototypeOf(value) as unknown;
  if (proto !== Object.prototype && proto !== null) return null;
  if (typeof (value as { toJSON?: unknown }).toJSON === "function") return null;
  return Object.entries(value);
}

/**
 * Whether `value` is made only of primitives, plain arrays and plain objects without `toJSON`:
 * JSON.stringify then writes it as `replaced` would have it, with no copy made first. Looks,
 * allocates nothing: most commands (every statement) carry arguments like that.
 */
function isPlainJson(value: unknown): boolean {
  if (value === null || typeof value !== "object") return true;
  if (Array.isArray(value)) {
    for (let i = 0; i < value.length; i++) if (!isPlainJson(value[i])) return false;
    return true;
  }
  const proto = Object.getPrototypeOf(value) as unknown;
  if (proto !== Object.prototype && proto !== null) return false;
  if ((value as { toJSON?: unknown }).toJSON !== undefined) return false;
  for (const key in value) if (!isPlainJson((value as Record<string, unknown>)[key])) return false;
  return true;
}

// `plain`: whether `args` is plain JSON, when the caller has looked already.
function jsonRequest(
  cmd: string,
  args: unknown,
  options?: InvokeOptions,
  plain: boolean = isPlainJson(args),
): HostRequest {
  let json: string;
  if (plain) {
    json = JSON.stringify(args ?? {});
  } else {
    const converted = replaced(args ?? {});
    json = converted === unusual ? JSON.stringify(args ?? {}, replacer) : JSON.stringify(converted);
  }
  return { cmd, json, headers: { ...(options?.headers ?? {}) } };
}

/** Encodes one command the way every transport carries it. */
export async function encodeRequest(
  cmd: string,
  args?: unknown,
  options?: InvokeOptions,
): Promise<HostRequest> {
  if (isRawBody(args)) return { cmd, body: await toBytes(args), headers: { ...(options?.headers ?? {}) } };
  return jsonRequest(cmd, hasBlob(args) ? await readBlobs(args) : args, options);
}

/**
 * Calls a host command. `args` is an object of named (camelCase) arguments, or raw bytes for the
 * commands that take a body. Resolves with the JSON answer or, for byte answers, a Uint8Array;
 * rejects with an Error carrying the host's text.
 */
export async function invoke<T = unknown>(cmd: string, args?: unknown, options?: InvokeOptions): Promise<T> {
  // Most commands carry plain arguments: looked at once, and encoded at once without waiting a turn.
  const plain = isPlainJson(args);
  const request =
    !plain && (isRawBody(args) || hasBlob(args))
      ? await encodeRequest(cmd, args, options)
      : jsonRequest(cmd, args, options, plain);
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
