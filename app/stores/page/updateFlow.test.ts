// The page's update flow over a recording invoke, and its check against the real host (whose
// updater finds nothing at the fake server: the shared fake offers no update).
import { afterEach, describe, expect, it, vi } from "vitest";

import { logger } from "../../host/logger";
import { harnessForFile } from "../../../tests/harness";
import { createUpdateFlow, type UpdateDescription, type UpdateOffer } from "./updateFlow";

const host = harnessForFile();
afterEach(() => vi.restoreAllMocks());

const offer = (version: string, rid = 7): UpdateDescription => ({
  rid,
  currentVersion: "1.0.5",
  version,
  date: "2026-12-01T00:00:00Z",
  body: "",
  rawJson: {},
});

/** A flow whose host calls are recorded and answered by `answer` (a thrown value rejects). */
function recorded(answer: (cmd: string, args?: Record<string, unknown>) => unknown) {
  const calls: [string, Record<string, unknown> | undefined][] = [];
  const offers: (UpdateOffer | null)[] = [];
  const flow = createUpdateFlow({
    setUpdateAvailable: (o) => void offers.push(o),
    invoke: async (cmd, args) => {
      calls.push([cmd, args]);
      return answer(cmd, args);
    },
  });
  return { flow, calls, offers };
}

describe("checking for an update", () => {
  it.each([
    ["no update", () => null, [], []],
    ["an update", () => offer("1.0.6"), [{ version: "1.0.6" }], ["update available: 1.0.6"]],
    [
      "a failing check",
      () => {
        throw new Error("update endpoint answered 500");
      },
      [],
      ["update check failed: update endpoint answered 500"],
    ],
    ["a malformed answer", () => ({ version: 3 }), [], ["update check failed: malformed update description"]],
  ])("%s: offers %j, logs %j", async (_case, answer, offers, lines) => {
    const info = vi.spyOn(logger, "info");
    const r = recorded(answer);
    await r.flow.checkForUpdate();
    expect(r.offers).toEqual(offers);
    expect(info.mock.calls.map(([line]) => line)).toEqual(lines);
    expect(r.calls).toEqual([["plugin:updater|check", undefined]]);
  });

  it("finds nothing at the real host's updater and offers nothing", async () => {
    const offers: unknown[] = [];
    const flow = createUpdateFlow({
      setUpdateAvailable: (o) => void offers.push(o),
      invoke: (cmd, args) => host.current.invoke(cmd, args),
    });
    await flow.checkForUpdate();
    expect([offers, flow.pendingUpdate()]).toEqual([[], undefined]);
  });
});

describe("installing the update", () => {
  it("without a pending update calls nothing", async () => {
    const r = recorded(() => null);
    await r.flow.installUpdate();
    expect(r.calls).toEqual([]);
  });

  it("installs the pending update with its id, then restarts", async () => {
    const r = recorded((cmd) => (cmd === "plugin:updater|check" ? offer("1.0.6", 3) : null));
    await r.flow.checkForUpdate();
    await r.flow.installUpdate();
    expect(r.calls.slice(1)).toEqual([
      ["plugin:updater|download_and_install", { rid: 3 }],
      ["plugin:process|restart", undefined],
    ]);
  });

  it("rejects a refused package with the host's text, keeps the update and downloads again on retry", async () => {
    const refusal = "update refused: the signature does not match the build's key";
    const r = recorded((cmd) => {
      if (cmd === "plugin:updater|check") return offer("1.0.6");
      throw new Error(refusal);
    });
    await r.flow.checkForUpdate();
    await expect(r.flow.installUpdate()).rejects.toThrow(refusal);
    expect(r.flow.pendingUpdate()).toMatchObject({ version: "1.0.6" });
    await expect(r.flow.installUpdate()).rejects.toThrow(refusal);
    expect(r.calls.map(([cmd]) => cmd)).toEqual([
      "plugin:updater|check",
      "plugin:updater|download_and_install",
      "plugin:updater|download_and_install",
    ]);
  });
});
