// The road of one edit from device A to device B's feed as a timeline (PEMRA_BENCH_TRACE=1 in
// sync-edit.bench.ts): the server's "sync" frame leaving, B's socket receiving it, B's pull and
// every host command B sends until its feed shows the edit, each with its start and its reply,
// so that the time between them (decrypting, merging, the feed's own work) shows as gaps.
import WebSocket from "ws";
import { decodeWire } from "../app/api/wire";
import type { Harness } from "../tests/harness";

export interface TraceMark {
  at: number;
  what: string;
  /** For a host command: when its reply came. */
  until?: number;
}

export interface EditTrace {
  /** Starts a new timeline at `start`; marks before it are dropped. */
  begin(start: number): void;
  /** The mark made; undefined before the first `begin`. */
  mark(what: string, at?: number): TraceMark | undefined;
  marks(): readonly TraceMark[];
}

/** What a command is, short: its name, and for a statement its first words. */
function label(cmd: string, json: string | undefined): string {
  const name = cmd.replace(/^sql_transaction_|^plugin:/, "");
  if (json === undefined) return name;
  const query = /"query":"([^"]{0,60})/.exec(json)?.[1];
  return query === undefined ? name : `${name} ${query}`;
}

/**
 * A timeline with the server's "sync" frames marked as they leave; `tapHost` adds a device's
 * commands, `trace.mark` the rest. Only made when tracing, since it reads every request's
 * arguments.
 */
export function traceEdits(): EditTrace {
  let list: TraceMark[] = [];
  let started = false;
  const trace: EditTrace = {
    begin(start) {
      list = [];
      started = true;
      trace.mark("A pushes", start);
    },
    mark(what, at = performance.now()) {
      if (!started) return undefined;
      const mark = { at, what };
      list.push(mark);
      return mark;
    },
    marks: () => list,
  };
  // The fake server runs in this process: its frames leave through the same socket class.
  const wsSend = WebSocket.prototype.send;
  WebSocket.prototype.send = function (this: WebSocket, data: unknown, ...rest: unknown[]) {
    if (data instanceof Uint8Array) {
      try {
        const frame = decodeWire(data) as { type?: string };
        if (frame.type === "sync") trace.mark("server sends the sync frame");
      } catch {
        // not a frame of ours
      }
    }
    return (wsSend as (...args: unknown[]) => void).call(this, data, ...rest);
  } as typeof WebSocket.prototype.send;
  return trace;
}

/** Adds every command `host` is sent to the timeline, named after the device. */
export function tapHost(trace: EditTrace, host: Harness, device: string): void {
  const send = host.transport.send.bind(host.transport);
  (host.transport as { send: typeof send }).send = async (request) => {
    const mark = trace.mark(`${device} ${label(request.cmd, request.json)}`);
    try {
      return await send(request);
    } finally {
      if (mark) mark.until = performance.now();
    }
  };
}

/** The timeline as lines of ms from its start, each command with its own time. */
export function formatTrace(marks: readonly TraceMark[]): string {
  const start = marks[0]?.at ?? 0;
  let previous = start;
  return marks
    .map((m) => {
      const gap = m.at - previous;
      previous = m.until ?? m.at;
      const took = m.until === undefined ? "" : ` (${(m.until - m.at).toFixed(2)} ms)`;
      return `  ${(m.at - start).toFixed(2).padStart(7)} +${gap.toFixed(2).padStart(5)}  ${m.what}${took}`;
    })
    .join("\n");
}
