// Two devices of one account, each in its own module graph with its own host, database and
// engine, against the shared fake server: nudges reach both, a revocation only the one revoked.
import { randomUUID } from "node:crypto";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { openDevicePair } from "./bench";
import { until, type Device } from "./device";

let pair: Awaited<ReturnType<typeof openDevicePair>>;
let a: Device;
let b: Device;

beforeEach(async () => {
  pair = await openDevicePair();
  ({ a, b } = pair);
  a.engine.start();
  b.engine.start();
  await until("both sockets", () => [a, b].every((d) => d.sockets[0]?.opened && d.steps.length === 3));
});
afterEach(() => pair.close());

/** Waits a little and answers whether the device raised sessionRevoked. */
async function revokedAfterSettling(d: Device): Promise<boolean> {
  await new Promise((resolve) => setTimeout(resolve, 300));
  return d.eventsNamed("sessionRevoked").length > 0;
}

describe("two devices of one account", () => {
  it("are both nudged by a change the server records, and each runs one pull for it", async () => {
    expect(a.api.wsTransport).not.toBeNull();
    const { results } = await a.api.push({
      updates: [
        {
          note_id: randomUUID(),
          encrypted_blob: new Uint8Array([1, 2, 3]),
          owner_user_id: a.session.user_id,
          project_id: undefined,
          type: undefined,
          created_at: Date.now(),
          last_seen_clock: undefined,
        },
      ],
    });
    const clock = (results[0] as { server_clock: number }).server_clock;
    for (const d of [a, b]) {
      await until("the nudge pull", () => d.steps.length === 5);
      expect(d.sockets[0]!.received).toContainEqual({ type: "sync", server_clock: clock });
      const [pull, download] = d.steps.slice(3);
      expect([pull!.step, download!.step]).toEqual(["pull", "download"]);
      expect(pull!.clock).toBeLessThan(clock);
      expect(pull!.reached).toBeGreaterThanOrEqual(clock);
      // Each device has its own logger facade and its own open database.
      expect(d.logged("sync: connecting WebSocket")).toHaveLength(1);
      expect(await d.engine.pendingSummary()).toEqual({ notes: 0, projects: 0, attachments: 0 });
    }
  });

  it("revoking A's session from B makes only A raise sessionRevoked", async () => {
    const { sessions } = await b.api.listSessions();
    const aSession = sessions.find((s) => !s.current)!;
    await b.api.revokeSession(aSession.session_id);
    await until("A's revocation", () => a.eventsNamed("sessionRevoked").length > 0);
    expect(a.sockets[0]!.received).toContainEqual({ type: "revoked" });
    expect(await revokedAfterSettling(b)).toBe(false);
    expect(b.sockets[0]!.closed).toBe(false);
  });

  it("A's own logout makes only A raise sessionRevoked", async () => {
    await a.api.logout();
    await until("A's revocation", () => a.eventsNamed("sessionRevoked").length > 0);
    expect(a.sockets[0]!.received).toContainEqual({ type: "revoked" });
    await until("A's socket to close", () => a.sockets[0]!.closed);
    expect(await revokedAfterSettling(b)).toBe(false);
  });
});
