// The logger facade of the application layer. Until the page's logging start-up replaces the five
// members they print to the console; `forwardLoggerToHost` is the replacement that sends every line
// to the host log (and, from info level up, to the in-memory ring first).
import { invoke as hostInvoke } from "./invoke";
import { sendBatched } from "./hostLogBatch";

// Once forwarded to the host, each member returns the sending's promise (it never rejects).
export interface Logger {
  error(message: string): void | Promise<void>;
  warn(message: string): void | Promise<void>;
  info(message: string): void | Promise<void>;
  debug(message: string): void | Promise<void>;
  trace(message: string): void | Promise<void>;
}

export const logger: Logger = {
  error: (message) => console.error(message),
  warn: (message) => console.warn(message),
  info: (message) => console.info(message),
  debug: (message) => console.debug(message),
  trace: (message) => console.debug(message),
};

export type InvokeFn = (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;

/** Host log levels as the log command takes them. */
export const hostLogLevel = { trace: 1, debug: 2, info: 3, warn: 4, error: 5 } as const;

export type RingLevel = "info" | "warn" | "error";

/**
 * Where a call came from, as "function@file:line:column": the stack frame `depth` steps above
 * this function (1 is its caller); undefined when the stack cannot be read.
 */
export function callerLocation(depth: number): string | undefined {
  // Every info line of a large sync asks for this, so the engine captures only the frames needed
  // (V8 and JavaScriptCore both honour the limit) and the walk stops at the one wanted.
  const errorCtor = Error as { stackTraceLimit?: number };
  const limit = errorCtor.stackTraceLimit;
  errorCtor.stackTraceLimit = depth + 1;
  let stack: string | undefined;
  try {
    stack = new Error().stack;
  } finally {
    if (limit === undefined) delete errorCtor.stackTraceLimit;
    else errorCtor.stackTraceLimit = limit;
  }
  if (!stack) return undefined;
  const frames: string[] = [];
  for (const line of stack.split("\n")) {
    if (frames.length > depth) break;
    // V8: "    at fn (file:line:col)" or "    at file:line:col"
    const v8 = /^\s*at (?:(.*?) \()?(.+):(\d+):(\d+)\)?$/.exec(line);
    if (v8) {
      frames.push(`${v8[1] || "<anonymous>"}@${v8[2]}:${v8[3]}:${v8[4]}`);
      continue;
    }
    // WebKit and Gecko: "fn@file:line:col"
    const wk = /^(.*?)@(.+):(\d+):(\d+)$/.exec(line);
    if (wk) frames.push(`${wk[1] || "<anonymous>"}@${wk[2]}:${wk[3]}:${wk[4]}`);
  }
  return frames[depth];
}

/**
 * Sends one record to the host log in the background (in a batch with the lines logged just
 * before or after it), with `location` when it could be read. The promise resolves once its
 * batch was answered and never rejects: a failure of logging is dropped.
 */
export function sendHostLog(
  invoke: InvokeFn,
  level: number,
  message: string,
  location: string | undefined,
): Promise<void> {
  return sendBatched(invoke, location === undefined ? { level, message } : { level, message, location });
}

/**
 * Replaces the facade's members so that lines reach the host log through `plugin:log|log`;
 * error, warn and info also go to `appendRing` first. Each member returns the sending's promise,
 * which never rejects; nothing is printed.
 */
export function forwardLoggerToHost(
  invoke: InvokeFn = hostInvoke,
  appendRing?: (level: RingLevel, args: readonly unknown[]) => void,
) {
  // Frames: callerLocation, send, the member, the member's caller.
  const send = (level: number, message: string) => sendHostLog(invoke, level, message, callerLocation(3));
  const ringAndSend = (ring: RingLevel) => (message: string) => {
    try {
      appendRing?.(ring, [message]);
    } catch {
      // the ring is best effort; the host log still gets the line
    }
    return send(hostLogLevel[ring], message);
  };
  logger.error = ringAndSend("error");
  logger.warn = ringAndSend("warn");
  logger.info = ringAndSend("info");
  logger.debug = (message) => send(hostLogLevel.debug, message);
  logger.trace = (message) => send(hostLogLevel.trace, message);
}
