// The page's logging bridge in the real web view: what the console and the window's handlers leave
// in the application's log file and in the page's log ring.
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";

import { waitFor } from "./app";
import { pageSessionForFile } from "./pageSession";

describe("page logging in the web view", () => {
  const view = pageSessionForFile();
  const { profile } = view;
  const logFile = path.join(profile.env.XDG_DATA_HOME as string, "app.pemra.desktop", "logs", "Pemra.log");

  const logLines = (marker: string) =>
    (existsSync(logFile) ? readFileSync(logFile, "utf8") : "").split("\n").filter((l) => l.includes(marker));

  it("logs an uncaught throw and an unhandled rejection once each, with the stack in the ring", async () => {
    const ring = await view.session.inPage<string | null>(`
      function throwLater() { throw new Error("uncaught-7f3a"); }
      function rejectNow() { return Promise.reject(new Error("rejected-7f3a")); }
      setTimeout(throwLater, 0);
      rejectNow();
      console.warn("warned-7f3a", { n: 1 });
      console.log("printed-7f3a");
      await new Promise((r) => setTimeout(r, 300));
      return window.__pemraReadLogRing();`);

    const [uncaught, rejected, warned] = await waitFor("the log lines", async () => {
      const found = ["uncaught-7f3a", "rejected-7f3a", "warned-7f3a"].map(logLines);
      return found.every((l) => l.length > 0) ? found : undefined;
    });
    expect(uncaught).toEqual([
      expect.stringMatching(/\]\[ERROR\] Uncaught exception: Error: uncaught-7f3a$/),
    ]);
    expect(rejected).toEqual([
      expect.stringMatching(/\]\[ERROR\] Unhandled rejection: Error: rejected-7f3a$/),
    ]);
    expect(warned).toEqual([expect.stringMatching(/\]\[WARN\] warned-7f3a \{"n":1\}$/)]);
    expect(logLines("printed-7f3a")).toEqual([]); // Trace: below the host's level

    const lines = (ring ?? "").split(/\n(?=\d{4}-\d\d-\d\dT)/);
    const ringed = (marker: string) => lines.filter((l) => l.includes(marker));
    // Head, then the stack in WebKit's "function@file:line:column" frames (a script the driver
    // evaluates has no file).
    expect(ringed("uncaught-7f3a")).toEqual([
      expect.stringMatching(/^\S+Z ERROR Uncaught exception: Error: uncaught-7f3a\nthrowLater@/),
    ]);
    expect(ringed("rejected-7f3a")).toEqual([
      expect.stringMatching(/^\S+Z ERROR Unhandled rejection: Error: rejected-7f3a\nrejectNow@/),
    ]);
    expect(ringed("warned-7f3a")).toEqual([expect.stringMatching(/^\S+Z WARN warned-7f3a \{"n":1\}$/)]);
    expect(ringed("printed-7f3a")).toEqual([]);
  });
});
