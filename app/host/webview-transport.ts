import { fromBase64 } from "./base64";
import { decodeRows, ROWS_CONTENT_TYPE } from "./rowsCodec";
import type { HostRequest, HostResponse, Transport } from "./transport";

// The host answers commands on its own URL scheme: a POST to pemra-ipc://localhost/<command>
// whose body is the JSON arguments or the raw bytes. Replies come back as the response body:
// JSON (application/json), bytes (application/octet-stream), a select's rows (decoded here) or,
// with a non-2xx status, the error text. Every command names the page load it comes from (the
// number the host answers to a POST on the bare base, once per page load), so that the host can
// refuse what a replaced page still had on its way.
//
// In the host's own web view a command with JSON arguments and no headers takes the script-message
// channel instead (a round trip costs about half a fetch's): the text
// "<page load>\n<command>\n<JSON arguments>", answered "J<JSON>", "E<error text>", "R<base64>"
// for rows of up to 64 KiB or, since a message's reply carries text only, "H<number>" for bytes
// and larger rows, which are collected with a POST to the bare base carrying Pemra-Reply:
// <number>. Commands that always answer bytes go by fetch at once, as do large arguments. Where the
// host's module runs, the page load is followed by the state of the module's reply ring, and rows
// may be answered "S<where>": the module copies them out of the ring (a reply's text of more than
// 4 KiB is carried out of line, at a cost of more than the rest of a feed page's round trip).
export const COMMAND_BASE = "pemra-ipc://localhost/";
export const PAGE_LOAD_HEADER = "Pemra-Page-Load";
export const HELD_REPLY_HEADER = "Pemra-Reply";
// Large bodies and byte or row replies move through memory files where the host's module runs in
// the page's process (window.__pemraShared): the command carries the body's token in
// Pemra-Shared-Body instead of the bytes, and a page that sends Pemra-Shared-Reply may be answered
// with a token (SHARED_CONTENT_TYPE, the reply's kind as its parameter) that it takes the bytes by,
// once. Without the module everything takes the scheme's stream.
export const SHARED_BODY_HEADER = "Pemra-Shared-Body";
export const SHARED_REPLY_HEADER = "Pemra-Shared-Reply";
export const SHARED_CONTENT_TYPE = "application/vnd.pemra.shared";
// Smaller bodies take the stream: below this a memory file costs more than it saves (the host's
// threshold for replies is the same).
const SHARED_FROM = 256 * 1024;
// A raw body's length: WebKit hands the host the body as a stream without a Content-Length, and a
// buffer of the right size from the start saves the host growing one (a fault per fresh page).
export const BODY_LENGTH_HEADER = "Pemra-Body-Length";

const bytesAnswers = new Set([
  "plugin:fs|read_file",
  "plugin:fs|read_text_file",
  "plugin:http|fetch_read_body",
  "plugin:clipboard|read_image",
]);
// Beyond this the fetch body carries the arguments for less than the message does.
const MESSAGE_LIMIT = 64 * 1024;

interface CommandChannel {
  postMessage(message: string): Promise<unknown>;
}

// The module's object in the page.
interface SharedBytes {
  /** The reply held under `token` (once), or null. */
  take(token: string): Uint8Array | null;
  /** Sends `bytes` to the host; `done` gets the token it holds them under, or null. False: not sent. */
  put(bytes: Uint8Array, done: (token: string | null) => void): boolean;
  /** The reply ring's state for a command's first line (" <generation> <taken>"), or "". */
  ring?(): string;
  /** The rows the host wrote at `where` in the reply ring, or null. */
  rows?(where: string): Uint8Array | null;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { pemraIpc?: CommandChannel } };
    __pemraShared?: SharedBytes;
  }
}

function sharedBytes(base: string): SharedBytes | undefined {
  if (base !== COMMAND_BASE || typeof window === "undefined") return undefined;
  return window.__pemraShared;
}

// The token the host holds `body` under, or undefined when it went no way but the stream.
function putShared(shared: SharedBytes, body: Uint8Array): Promise<string | undefined> {
  return new Promise((resolve) => {
    if (!shared.put(body, (token) => resolve(token ?? undefined))) resolve(undefined);
  });
}

function commandChannel(base: string): CommandChannel | undefined {
  if (base !== COMMAND_BASE || typeof window === "undefined") return undefined;
  return window.webkit?.messageHandlers?.pemraIpc;
}

async function responseOf(response: Response, shared?: SharedBytes): Promise<HostResponse> {
  if (!response.ok) return { kind: "error", message: await response.text() };
  const type = response.headers.get("Content-Type") ?? "";
  if (shared && type.startsWith(SHARED_CONTENT_TYPE)) {
    const data = shared.take(await response.text());
    if (data === null) return { kind: "error", message: "the host's shared reply is gone" };
    return type.endsWith("kind=rows") ? { kind: "json", value: decodeRows(data) } : { kind: "bytes", data };
  }
  if (type.startsWith(ROWS_CONTENT_TYPE)) {
    return { kind: "json", value: decodeRows(new Uint8Array(await response.arrayBuffer())) };
  }
  if (type.startsWith("application/octet-stream")) {
    return { kind: "bytes", data: new Uint8Array(await response.arrayBuffer()) };
  }
  const text = await response.text();
  return { kind: "json", value: text === "" ? null : (JSON.parse(text) as unknown) };
}

export function createWebviewTransport(base: string = COMMAND_BASE): Transport {
  const channel = commandChannel(base);
  const shared = sharedBytes(base);
  const replyOf = (response: Response) => responseOf(response, shared);
  const takesShared: Record<string, string> = shared ? { [SHARED_REPLY_HEADER]: "1" } : {};
  // The reply ring's state for the next command, asked of the module (about 3 us a call) only while
  // the page has no ring yet and after it took rows from it, the only times the state moves.
  let ringState = "";
  const ring = shared?.ring ? () => (ringState ||= shared.ring!()) : () => "";
  // Plain functions and single `then`s: a small command's answer reaches its caller in the fewest
  // turns of the page's job queue.
  const answerOf = (cmd: string, answer: unknown): HostResponse | Promise<HostResponse> => {
    const text = typeof answer === "string" ? answer : "";
    switch (text[0]) {
      case "J":
        return { kind: "json", value: JSON.parse(text.slice(1)) as unknown };
      case "E":
        return { kind: "error", message: text.slice(1) };
      case "R":
        return { kind: "json", value: decodeRows(fromBase64(text.slice(1))) };
      case "S": {
        const rows = shared?.rows?.(text.slice(1)) ?? null;
        ringState = "";
        if (rows === null) return { kind: "error", message: "the host's shared reply is gone" };
        return { kind: "json", value: decodeRows(rows) };
      }
      case "H":
        return fetch(base, {
          method: "POST",
          headers: { ...takesShared, [HELD_REPLY_HEADER]: text.slice(1) },
        }).then(replyOf);
    }
    return { kind: "error", message: `command ${cmd}: no answer from the host` };
  };
  const message = (via: CommandChannel, load: string, cmd: string, json: string): Promise<HostResponse> =>
    via.postMessage(`${load}${ring()}\n${cmd}\n${json}`).then((answer) => answerOf(cmd, answer));
  const learnPageLoad = async (): Promise<string> => {
    let text: string;
    if (channel) {
      const answer = await message(channel, "0", "", "");
      text = answer.kind === "json" ? String(answer.value) : answer.kind === "error" ? answer.message : "";
    } else {
      const response = await fetch(base, { method: "POST" });
      text = await response.text();
      if (!response.ok) text = `${response.status} ${text}`;
    }
    if (!/^[1-9][0-9]*$/.test(text)) throw new Error(`no page load from the host: ${text}`);
    return text;
  };
  // `token`: the shared body the host holds for this command.
  const fetchAs = (load: string, request: HostRequest, token?: string): Promise<HostResponse> => {
    const headers: Record<string, string> = { ...request.headers, ...takesShared, [PAGE_LOAD_HEADER]: load };
    let body: BodyInit | undefined;
    if (token !== undefined) {
      headers["Content-Type"] = "application/octet-stream";
      headers[SHARED_BODY_HEADER] = token;
    } else if (request.body !== undefined) {
      headers["Content-Type"] = "application/octet-stream";
      if (request.body.byteLength > 0) headers[BODY_LENGTH_HEADER] = String(request.body.byteLength);
      body = request.body as Uint8Array<ArrayBuffer>;
    } else {
      headers["Content-Type"] = "application/json";
      body = request.json ?? "{}";
    }
    return fetch(base + encodeURIComponent(request.cmd), { method: "POST", headers, body }).then(replyOf);
  };
  const sendAs = (load: string, request: HostRequest): Promise<HostResponse> => {
    const json = request.json ?? "{}";
    if (
      channel &&
      request.body === undefined &&
      json.length <= MESSAGE_LIMIT &&
      !bytesAnswers.has(request.cmd) &&
      Object.keys(request.headers).length === 0
    ) {
      return message(channel, load, request.cmd, json);
    }
    if (shared && request.body !== undefined && request.body.byteLength >= SHARED_FROM) {
      return putShared(shared, request.body).then((token) => fetchAs(load, request, token));
    }
    return fetchAs(load, request);
  };
  let pageLoad: Promise<string> | undefined;
  let knownLoad: string | undefined;
  return {
    send(request: HostRequest): Promise<HostResponse> {
      if (knownLoad !== undefined) return sendAs(knownLoad, request);
      pageLoad ??= learnPageLoad().then(
        (load) => (knownLoad = load),
        (err: unknown) => {
          pageLoad = undefined;
          throw err;
        },
      );
      return pageLoad.then((load) => sendAs(load, request));
    },
  };
}
