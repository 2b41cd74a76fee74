// Node client of the headless host (pemra-harness): one child process speaking length-prefixed
// frames over its stdin/stdout, with its XDG directories and HOME inside a fresh temp folder.
//
//   const host = await startHarness();
//   await host.invoke("plugin:app|version");
//   await host.close();
//
// `harnessForFile()` does the same for a whole test file and routes the page's own `invoke` to it.
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { connect, createServer, type Socket } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll } from "vitest";

import { encodeRequest, setTransport, type InvokeOptions } from "../../app/host/invoke";
import { decodeRows } from "../../app/host/rowsCodec";
import { frameReader } from "./frameReader";
import type { HostRequest, HostResponse, Transport } from "../../app/host/transport";

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");

/** The harness binary: $PEMRA_HARNESS, else build/pemra-harness in this checkout. */
export function harnessPath(): string {
  return process.env.PEMRA_HARNESS ?? path.join(repoRoot, "build", "pemra-harness");
}

export interface SendOptions {
  /** Web-view label the command claims to come from (default "main"). */
  label?: string;
  /** Origin of the calling page (default the app's own, "pemra://localhost"). */
  origin?: string;
  /** The page load the command claims to come from (default the current one, `pageLoad`). */
  pageLoad?: number;
}

export interface Harness {
  /** Transport for `setTransport`, carrying commands as the web view would. */
  readonly transport: Transport;
  /** The temp folder holding the harness's HOME and XDG directories. */
  readonly root: string;
  /** $XDG_DATA_HOME of the harness; the app's data folder is app.pemra.desktop inside it. */
  readonly dataHome: string;
  /** The app's data folder (may not exist until a command creates it). */
  readonly appDataDir: string;
  invoke<T = unknown>(cmd: string, args?: unknown, options?: InvokeOptions & SendOptions): Promise<T>;
  send(request: HostRequest, options?: SendOptions): Promise<HostResponse>;
  /** As `send`, but a select's rows come back as the host wrote them, undecoded (for a bridge). */
  sendRaw(request: HostRequest, options?: SendOptions): Promise<HostResponse | RowsResponse>;
  /**
   * Sends `args` (an object, or JSON text sent as it stands) and answers the reply's value as the
   * JSON text the host wrote (3.0 stays 3.0, integers beyond 2^53 stay exact); errors throw.
   */
  invokeRaw(cmd: string, args: unknown, options?: SendOptions): Promise<string>;
  /**
   * Tells the host a new page was loaded (page-owned state such as open transactions goes); from
   * then on commands carry the new load's number.
   */
  reload(): Promise<void>;
  /** The number of the current page load, as the host handed it (the first load is 1). */
  readonly pageLoad: number;
  /** What the harness wrote to standard error so far (its log lines). */
  stderr(): string;
  /** Ends the process and removes the temp folder; resolves with the exit code. */
  close(): Promise<number | null>;
  /**
   * Kills the process with SIGKILL, as a crash would, at once and synchronously; `exited` settles
   * when it is gone. The temp folder stays, for a harness started on it again (`root`).
   */
  kill(): void;
  readonly exited: Promise<number | null>;
}

export interface StartOptions {
  /** The harness binary to run (default `harnessPath()`), e.g. an older build's for a benchmark. */
  binary?: string;
  /** What makes a select's rows of its reply (default the page's own `decodeRows`). */
  decodeRows?: (bytes: Uint8Array) => unknown[];
  /** Extra environment for the harness process. */
  env?: Record<string, string>;
  /** Keep the temp folder after `close` (for debugging). */
  keep?: boolean;
  /** Run on this folder (the `root` of an earlier harness) instead of a fresh one. */
  root?: string;
}

/** The rows of a select in the host's binary form (`app/host/rowsCodec.ts` decodes them). */
export interface RowsResponse {
  kind: "rows";
  data: Uint8Array;
}

/** A reply together with the JSON text of its value, exactly as the host wrote it. */
type RawResponse = (HostResponse | RowsResponse) & { raw?: string };
type Pending = { resolve: (r: RawResponse) => void; reject: (e: Error) => void; rawRows: boolean };

// The reply head is written as {"id":..,"kind":"json","value":<value>}: the value's text is
// everything after the "value" key up to the closing brace.
function rawValue(headText: string): string | undefined {
  const key = '"value":';
  const at = headText.indexOf(key);
  return at < 0 ? undefined : headText.slice(at + key.length, -1);
}

// Beyond this a body goes out as it stands, after the frame's head, instead of copied in with it.
const COPY_BODY_BELOW = 16 * 1024;

// What one read of the reply stream takes at most.
const READ_BYTES = 256 * 1024;

const utf8 = new TextDecoder();

/**
 * A connected pair of stream sockets: `reader` reads into `buffer` and hands each read to
 * `onRead`; `childEnd` is for the harness's frames (its standard output).
 */
async function framesSocket(
  dir: string,
  onRead: (bytes: Uint8Array, end: number) => void,
): Promise<{ reader: Socket; childEnd: Socket }> {
  // A socket's path has room for about a hundred bytes.
  let where = path.join(dir, "frames.sock");
  let spare: string | undefined;
  if (Buffer.byteLength(where) > 100) {
    spare = mkdtempSync(path.join(tmpdir(), "ph-"));
    where = path.join(spare, "f.sock");
  }
  rmSync(where, { force: true });
  const server = createServer();
  await new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(where, resolve);
  });
  try {
    const accepted = new Promise<Socket>((resolve) => server.once("connection", resolve));
    const buffer = Buffer.allocUnsafe(READ_BYTES);
    const reader = connect({
      path: where,
      onread: {
        buffer,
        callback: (n: number, bytes: Uint8Array) => {
          onRead(bytes, n);
          return true;
        },
      },
    });
    await new Promise<void>((resolve, reject) => {
      reader.once("connect", resolve);
      reader.once("error", reject);
    });
    return { reader, childEnd: await accepted };
  } finally {
    server.close();
    rmSync(spare ?? where, { recursive: true, force: true });
  }
}

/** A frame as the pieces written one after the other: the head (with a small body), then a body. */
function frame(headText: string, body?: Uint8Array): Uint8Array[] {
  const head = Buffer.from(headText, "utf8");
  const bodyLength = body?.byteLength ?? 0;
  const copied = bodyLength < COPY_BODY_BELOW ? bodyLength : 0;
  const out = Buffer.allocUnsafe(8 + head.length + copied);
  out.writeUInt32LE(4 + head.length + bodyLength, 0);
  out.writeUInt32LE(head.length, 4);
  head.copy(out, 8);
  if (body && copied > 0) out.set(body, 8 + head.length);
  return body && copied === 0 && bodyLength > 0 ? [out, body] : [out];
}

export async function startHarness(options: StartOptions = {}): Promise<Harness> {
  const binary = options.binary ?? harnessPath();
  const rowsOf = options.decodeRows ?? decodeRows;
  if (!existsSync(binary)) {
    throw new Error(`harness not built: ${binary} (run scripts/build-host.sh, or set PEMRA_HARNESS)`);
  }
  const root = options.root ?? mkdtempSync(path.join(tmpdir(), "pemra-harness-"));
  const dirs = { HOME: "home", XDG_DATA_HOME: "data", XDG_CONFIG_HOME: "config", XDG_CACHE_HOME: "cache" };
  const env: Record<string, string> = { ...(process.env as Record<string, string>) };
  for (const [name, sub] of Object.entries(dirs)) {
    const dir = path.join(root, sub);
    mkdirSync(dir, { recursive: true, mode: 0o700 });
    env[name] = dir;
  }
  Object.assign(env, options.env ?? {});

  const pending = new Map<number, Pending>();
  let nextId = 1;
  let stderrText = "";
  let exited: Error | undefined;
  let pageLoad = 1;

  const failAll = (error: Error) => {
    exited = error;
    for (const p of pending.values()) p.reject(error);
    pending.clear();
  };

  // One reply frame: handed out as views of `payload` only where `payload` is its own memory (a
  // frame assembled from several reads); a frame read in place shares the read buffer, which the
  // next read overwrites, so what leaves it is copied.
  const onFrame = (payload: Uint8Array, own: boolean) => {
    const view = new DataView(payload.buffer, payload.byteOffset, payload.byteLength);
    const headSize = view.getUint32(0, true);
    const headText = utf8.decode(payload.subarray(4, 4 + headSize));
    const head = JSON.parse(headText) as {
      id: number;
      kind: "json" | "bytes" | "rows" | "error";
      value?: unknown;
      message?: string;
    };
    const p = pending.get(head.id);
    if (!p) return;
    pending.delete(head.id);
    // A plain Uint8Array (neither a Buffer nor, for a frame of its own, a copy); the decoded BLOBs
    // of a select are plain copies.
    const body = new Uint8Array(
      payload.buffer,
      payload.byteOffset + 4 + headSize,
      payload.byteLength - 4 - headSize,
    );
    if (head.kind === "bytes") p.resolve({ kind: "bytes", data: own ? body : body.slice() });
    else if (head.kind === "rows") {
      if (p.rawRows) p.resolve({ kind: "rows", data: body.slice() });
      else p.resolve({ kind: "json", value: rowsOf(body) });
    } else if (head.kind === "error") p.resolve({ kind: "error", message: head.message ?? "" });
    else p.resolve({ kind: "json", value: head.value ?? null, raw: rawValue(headText) });
  };
  // The frames are read into one buffer used for every read: a fresh buffer for each read (the
  // stream's own way) was memory never touched before, and on this kind of machine the first write
  // to each page of it cost more than the reply's whole trip.
  const onRead = frameReader(onFrame);
  const { reader, childEnd } = await framesSocket(root, onRead);
  const child = spawn(binary, [], { env, stdio: ["pipe", childEnd, "pipe"] });
  // The child has its own copy; this one would only keep the stream open after the child ended.
  childEnd.destroy();
  // The stream ends with the process; a reset when it was killed says nothing the exit does not.
  reader.on("error", () => {});
  // Nor does a write that meets a child already gone (EPIPE): the page may have sent the next
  // steps of a transaction before it heard of the crash, and the exit fails every request waiting.
  child.stdin.on("error", () => {});
  child.stderr.on("data", (chunk: Buffer) => {
    stderrText += chunk.toString("utf8");
  });
  const exit = new Promise<number | null>((resolve) => {
    child.on("exit", (code) => {
      failAll(new Error(`harness exited (code ${code}); its log:\n${stderrText}`));
      resolve(code);
    });
  });
  child.on("error", (e) => failAll(e));

  const request = (headText: string, body?: Uint8Array, rawRows = false) =>
    new Promise<RawResponse>((resolve, reject) => {
      if (exited) return reject(exited);
      const id = nextId++;
      pending.set(id, { resolve, reject, rawRows });
      const pieces = frame(headText.replace("{", `{"id":${id},`), body);
      // Corked, the pieces leave in one write.
      child.stdin.cork();
      for (const piece of pieces) child.stdin.write(piece);
      child.stdin.uncork();
    });

  const sendFrame = (req: HostRequest, opts: SendOptions, rawRows: boolean) => {
    const head =
      `{"cmd":${JSON.stringify(req.cmd)},"headers":${JSON.stringify(req.headers)}` +
      (opts.label !== undefined ? `,"label":${JSON.stringify(opts.label)}` : "") +
      (opts.origin !== undefined ? `,"origin":${JSON.stringify(opts.origin)}` : "") +
      `,"pageLoad":${opts.pageLoad ?? pageLoad}` +
      (req.json !== undefined ? `,"args":${req.json}` : "") +
      "}";
    return request(head, req.body, rawRows);
  };
  // Without rawRows a reply is never of kind "rows".
  const send = (req: HostRequest, opts: SendOptions = {}) =>
    sendFrame(req, opts, false) as Promise<HostResponse & { raw?: string }>;

  const harness: Harness = {
    transport: { send: (req) => send(req) },
    root,
    dataHome: env.XDG_DATA_HOME as string,
    appDataDir: path.join(env.XDG_DATA_HOME as string, "app.pemra.desktop"),
    async invoke<T>(cmd: string, args?: unknown, opts: InvokeOptions & SendOptions = {}): Promise<T> {
      const response = await send(await encodeRequest(cmd, args, opts), opts);
      if (response.kind === "error") throw new Error(response.message);
      return (response.kind === "bytes" ? response.data : response.value) as T;
    },
    send,
    sendRaw: (req, opts = {}) => sendFrame(req, opts, true),
    async invokeRaw(cmd: string, args: unknown, opts: SendOptions = {}): Promise<string> {
      const argsText = typeof args === "string" ? args : JSON.stringify(args);
      const response = await send({ cmd, json: argsText, headers: {} }, opts);
      if (response.kind === "error") throw new Error(response.message);
      if (response.raw === undefined) throw new Error(`${cmd} answered bytes or rows, not JSON text`);
      return response.raw;
    },
    async reload() {
      const r = await request(`{"control":"reload"}`);
      if (r.kind === "error") throw new Error(r.message);
      pageLoad = r.kind === "json" ? (r.value as number) : pageLoad;
    },
    get pageLoad() {
      return pageLoad;
    },
    stderr: () => stderrText,
    async close() {
      if (!exited) child.stdin.end();
      const code = await exit;
      if (!options.keep) rmSync(root, { recursive: true, force: true });
      return code;
    },
    kill() {
      child.kill("SIGKILL");
    },
    exited: exit,
  };
  return harness;
}

/**
 * Starts one harness for the current test file (beforeAll) and closes it afterwards (afterAll);
 * while it runs, the page's `invoke` goes to it. Read `.current` inside tests.
 */
export function harnessForFile(options: StartOptions = {}): { readonly current: Harness } {
  let harness: Harness | undefined;
  beforeAll(async () => {
    harness = await startHarness(options);
    setTransport(harness.transport);
  });
  afterAll(async () => {
    setTransport(undefined);
    await harness?.close();
  });
  return {
    get current(): Harness {
      if (!harness) throw new Error("harness not started yet");
      return harness;
    },
  };
}
