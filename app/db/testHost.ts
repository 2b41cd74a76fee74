// Test support: the real host through the headless harness, with every command
// the page sends recorded in order. Not part of the product.
import { beforeAll, beforeEach } from "vitest";

import { harnessForFile, type StartOptions } from "../../tests/harness";
import { setTransport } from "../host/invoke";

export interface SentCommand {
  cmd: string;
  args: Record<string, unknown>;
}

export function dbHostForFile(options: StartOptions = {}) {
  const host = harnessForFile(options);
  const sent: SentCommand[] = [];
  const timeline: string[] = [];
  beforeAll(() => {
    const inner = host.current.transport;
    setTransport({
      send(request) {
        sent.push({ cmd: request.cmd, args: request.json ? JSON.parse(request.json) : {} });
        timeline.push(`sent ${request.cmd}`);
        return inner.send(request).finally(() => timeline.push(`replied ${request.cmd}`));
      },
    });
  });
  beforeEach(() => {
    sent.length = 0;
    timeline.length = 0;
  });
  let files = 0;
  return {
    host,
    /** Commands sent since the current test began. */
    sent,
    /** "sent <command>" and "replied <command>" since the current test began, as they happened. */
    timeline,
    /** Names of the commands sent since the current test began. */
    sentNames: () => sent.map((s) => s.cmd),
    /** A database file name no other test of the file uses. */
    freshFile: () => `t${++files}_${Date.now()}.db`,
    /** The application configuration directory of the harness. */
    configDir: () => host.current.invoke<string>("plugin:path|resolve_directory", { directory: 13 }),
  };
}
