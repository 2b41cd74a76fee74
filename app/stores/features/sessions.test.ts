// The sessions feature against the fake server, three sessions of one account.
import { describe, expect, it, vi } from "vitest";

import { wrapUnderDataKey } from "../../crypto/dataKey";
import { DEVICE_NAME_LABEL } from "../../crypto/labels";
import { appendKeyGeneration } from "../../crypto/keySet";
import { createDb } from "../../state/tarnlet";
import { ownFakeServer } from "../../../tests/fake-server/own";
import { dbHostForFile } from "../../db/testHost";
import { fakeAccount } from "../session/fakeAccountSupport";
import { CURRENT } from "./projectsTables";
import { sessions } from "./sessionsFeature";
import {
  bindSessionsClient,
  loadSessions,
  revokeOtherSessions,
  revokeSession,
  sessionsLoaded,
} from "./sessionsOps";
import { sessionsLoadTable, sessionsTable, type DeviceSession } from "./sessionsTables";

dbHostForFile();

const k0 = new Uint8Array(32).fill(1);
const k1 = new Uint8Array(32).fill(2);
const seal = (set: Uint8Array, name: string) =>
  wrapUnderDataKey(set, new TextEncoder().encode(name), DEVICE_NAME_LABEL);

async function threeSessions() {
  ownFakeServer();
  const account = await fakeAccount();
  const laptop = await account.login();
  await laptop.setSessionDeviceName(await seal(k0, "Laptop"));
  const phone = await account.login();
  // sealed under a generation this device does not hold
  await phone.setSessionDeviceName(await seal(appendKeyGeneration(k0, k1), "Phone"));
  const errors: string[] = [];
  const state = createDb({
    features: { sessions },
    onError: (e) => errors.push(e instanceof Error ? e.message : String(e)),
  });
  state.run(bindSessionsClient, { api: account.api, accountRepo: { getDataKey: () => k0 } });
  const rows = () => state.read(sessionsTable.all());
  const loaded = async () => {
    state.run(loadSessions);
    await vi.waitFor(() => expect(state.read(sessionsLoadTable.get(CURRENT))?.status).toBe("loaded"));
  };
  const serverIds = async () => (await account.api.listSessions()).sessions.map((s) => s.session_id).sort();
  return { state, rows, loaded, serverIds, errors };
}

describe("sessions against the fake server", () => {
  it("lists and decodes the sessions; revoking the current one changes nothing", async () => {
    const f = await threeSessions();
    await f.loaded();
    expect(
      f
        .rows()
        .map((r) => [r.current, r.deviceName, r.status])
        .sort(),
    ).toEqual(
      [
        [false, "Laptop", "active"],
        [false, null, "active"],
        [true, null, "active"],
      ].sort(),
    );
    const current = f.rows().find((r) => r.current)!;
    expect(current.lastActiveMs).toBeGreaterThan(0);
    const before = f.rows();
    expect(() => f.state.run(revokeSession, current.sessionId)).toThrow(
      "revokeSession: can't revoke the current session",
    );
    expect(() => f.state.run(revokeSession, "nope")).toThrow("revokeSession: session nope is missing");
    expect(f.rows()).toEqual(before);
  });

  it("a revoke while a load runs restarts the load, and the revoked session does not come back", async () => {
    const f = await threeSessions();
    await f.loaded();
    const laptop = f.rows().find((r) => r.deviceName === "Laptop")!;
    f.state.run(loadSessions);
    f.state.run(revokeSession, laptop.sessionId);
    expect(() => f.state.run(revokeSession, laptop.sessionId)).toThrow(
      `revokeSession: session ${laptop.sessionId} is revoking`,
    );
    await vi.waitFor(() => {
      expect(f.state.read(sessionsLoadTable.get(CURRENT))?.status).toBe("loaded");
      expect(f.rows().some((r) => r.status === "revoking")).toBe(false);
    });
    expect(f.rows().map((r) => r.sessionId)).not.toContain(laptop.sessionId);
    expect(f.rows()).toHaveLength(2);
    expect(await f.serverIds()).not.toContain(laptop.sessionId);
    expect(f.errors).toEqual([]);
  });

  it("revoking the others leaves exactly the current session", async () => {
    const f = await threeSessions();
    await f.loaded();
    const current = f.rows().find((r) => r.current)!;
    f.state.run(revokeOtherSessions);
    await vi.waitFor(() => expect(f.rows()).toHaveLength(1));
    expect(f.rows()[0]!.sessionId).toBe(current.sessionId);
    expect(await f.serverIds()).toEqual([current.sessionId]);
  });
});

describe("merging a list", () => {
  const session = (id: string, extra: Partial<DeviceSession> = {}): DeviceSession => ({
    sessionId: id,
    deviceName: null,
    createdAtMs: 1,
    lastActiveMs: 1,
    lastIp: null,
    clientVersion: null,
    current: false,
    status: "active",
    ...extra,
  });

  it("keeps a row under revocation, drops unlisted ones and rewrites only changed ones", () => {
    const state = createDb({ features: { sessions } });
    state.run(sessionsLoaded, [session("a"), session("b"), session("c")]);
    const c = state.read(sessionsTable.get("c"));
    state.run(revokeSession, "a");
    state.run(sessionsLoaded, [session("c")]);
    expect(state.read(sessionsTable.all()).map((r) => [r.sessionId, r.status])).toEqual([
      ["a", "revoking"],
      ["c", "active"],
    ]);
    expect(state.read(sessionsTable.get("c"))).toBe(c);
  });
});
