// Page logging start-up: from here on everything the page logs reaches the host log, and lines at
// info level and above also the in-memory ring that bug reports attach. It replaces the console's
// five methods (which keep printing) and the logger facade's five members (which print nothing),
// and logs what nobody caught: uncaught exceptions and unhandled rejections. Lines go to the host
// in batches of a few milliseconds, sent at once when the page is left. Installed once, before
// anything else logs. Logging never throws into the caller.
import { flushHostLogs } from "../../host/hostLogBatch";
import {
  callerLocation,
  forwardLoggerToHost,
  hostLogLevel,
  type InvokeFn,
  sendHostLog,
} from "../../host/logger";
import { invoke as hostInvoke } from "../../host/invoke";
import { formatLogArg } from "../../host/logFormat";
import { appendLogLine, type LogRingLevel } from "../../host/logRing";

type ConsoleMethod = "log" | "debug" | "info" | "warn" | "error";

/** Host level and ring line of each console method (debug and trace never enter the ring). */
const consoleBridge: Record<ConsoleMethod, { host: number; ring?: LogRingLevel }> = {
  log: { host: hostLogLevel.trace },
  debug: { host: hostLogLevel.debug },
  info: { host: hostLogLevel.info, ring: "info" },
  warn: { host: hostLogLevel.warn, ring: "warn" },
  error: { host: hostLogLevel.error, ring: "error" },
};

/** What the bridge is installed on: the window, or a stand-in in tests. */
export interface PageLoggingTarget {
  console: Pick<Console, ConsoleMethod>;
  addEventListener(type: string, listener: (event: Event) => void): void;
}

function plainText(value: unknown): string {
  try {
    return String(value);
  } catch {
    return formatLogArg(value);
  }
}

function bridgeConsole(target: PageLoggingTarget, invoke: InvokeFn): void {
  const page = target.console;
  for (const [method, route] of Object.entries(consoleBridge) as [
    ConsoleMethod,
    (typeof consoleBridge)[ConsoleMethod],
  ][]) {
    const printed = page[method].bind(page);
    page[method] = function bridgedConsole(...args: unknown[]) {
      try {
        printed(...args);
      } catch {
        // the web view's own console is no reason to lose the line
      }
      // Frames: callerLocation, this method, its caller.
      void sendHostLog(invoke, route.host, args.map(formatLogArg).join(" "), callerLocation(2));
      if (route.ring) appendLogLine(route.ring, args);
    };
  }
}

// What nobody caught: one Error record for the host, one "error" ring line whose arguments keep the
// error itself so that the ring shows its stack.
function logUncaught(invoke: InvokeFn, label: string, cause: unknown): void {
  try {
    void sendHostLog(invoke, hostLogLevel.error, `${label} ${plainText(cause)}`, undefined);
    appendLogLine("error", [label, cause]);
  } catch {
    // logging never throws
  }
}

export function installPageLogging(target: PageLoggingTarget = window, invoke: InvokeFn = hostInvoke): void {
  forwardLoggerToHost(invoke, appendLogLine);
  bridgeConsole(target, invoke);
  target.addEventListener("error", (event) => {
    const { error, message } = event as ErrorEvent;
    logUncaught(invoke, "Uncaught exception:", error ?? message);
  });
  target.addEventListener("unhandledrejection", (event) => {
    logUncaught(invoke, "Unhandled rejection:", (event as PromiseRejectionEvent).reason);
  });
  // Lines wait a few milliseconds to go in batches; a page that is left sends them at once.
  target.addEventListener("pagehide", flushHostLogs);
  target.addEventListener("beforeunload", flushHostLogs);
}
