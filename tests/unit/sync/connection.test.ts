// The engine's connection against the fake server, on a virtual clock: the back-off between
// refused upgrades with one pass over plain requests after each, the keep-alive that gives up on
// a socket stuck connecting, and the session probe.
import { afterEach, describe, expect, it } from "vitest";
import { openDevice, until, type Device } from "./device";
import { setSwitches } from "./fakeSwitches";
import { VirtualTimers } from "./virtualTimers";

let device: Device | undefined;
afterEach(async () => {
  await device?.close();
  device = undefined;
});

const passes = (d: Device) => d.steps.filter((s) => s.step === "push").length;
const attempts = (d: Device) => d.logged("sync: connecting WebSocket");

describe("connecting", () => {
  it("backs off 1, 2, 4, 8, 16, 30, 30 s between refused upgrades, and 1 s after an open socket closes", async () => {
    const timers = new VirtualTimers();
    device = await openDevice({ timers });
    const d = device;
    await setSwitches(d.account.email, { upgrade: "refuse" });
    d.engine.start();

    const gaps: number[] = [];
    for (let refused = 1; refused <= 7; refused++) {
      await until(
        `refused attempt ${refused}`,
        () => d.sockets.length === refused && d.sockets[refused - 1]!.closed,
      );
      // One pass over plain requests after each refused attempt.
      await until(`pass ${refused}`, () => passes(d) === refused && timers.pending.size === 1);
      expect(d.api.wsTransport).toBeNull();
      gaps.push(timers.fireNext());
    }
    expect(gaps).toEqual([1000, 2000, 4000, 8000, 16_000, 30_000, 30_000]);
    expect(d.eventsNamed("connected")).toHaveLength(1);
    expect(d.connections.filter((c) => c !== "degraded")).toEqual([]);

    // The eighth attempt is let through: online, transport attached, connected, a pass.
    await setSwitches(d.account.email, { upgrade: "off" });
    await until("the open socket's pass", () => d.sockets[7]?.opened === true && passes(d) === 8);
    expect(d.api.wsTransport).not.toBeNull();
    expect(d.connections.at(-1)).toBe("online");
    await until("connected again", () => d.eventsNamed("connected").length === 2);
    expect(attempts(d).map((l) => l.at)).toEqual([0, 1000, 3000, 7000, 15_000, 31_000, 61_000, 91_000]);

    d.sockets[7]!.close();
    await until(
      "the reconnect timer",
      () => d.api.wsTransport === null && timers.list().some((t) => t.ms === 1000),
    );
    expect(d.logged("sync: WebSocket closed")).toHaveLength(8);
    expect(timers.list().map((t) => t.ms)).toEqual([1000]);
    timers.fireNext();
    await until("the next socket", () => d.sockets[8]?.opened === true);
    expect(attempts(d).at(-1)!.at! - attempts(d).at(-2)!.at!).toBe(1000);
  });

  it("closes a socket that never opens at its first ping, 30 s on, and counts it as refused", async () => {
    const timers = new VirtualTimers();
    device = await openDevice({ timers });
    const d = device;
    await setSwitches(d.account.email, { upgrade: "hang" });
    d.engine.start();
    await until("the socket", () => d.sockets.length === 1 && timers.pending.size === 1);
    expect(timers.list()[0]!.ms).toBe(30_000);
    expect(timers.fireNext()).toBe(30_000);
    await until("the close", () => d.sockets[0]!.closed && passes(d) === 1);
    expect(d.logged("sync: ping failed")[0]!.line).toBe(
      "sync: ping failed (WebSocket is not open); reconnecting",
    );
    expect(d.connections).toEqual(["degraded"]);
    expect(d.eventsNamed("connected")).toHaveLength(1);
    await until("the reconnect timer", () => timers.list().some((t) => t.ms === 1000));
    expect(timers.list().map((t) => t.ms)).toEqual([1000]);
  });
});

describe("the session probe", () => {
  it("on invalid raises sessionRevoked once and schedules nothing", async () => {
    const timers = new VirtualTimers();
    device = await openDevice({ timers });
    const d = device;
    await setSwitches(d.account.email, { upgrade: "refuse", profile: "401" });
    d.engine.start();
    await until("the reconnect timer", () => d.sockets[0]?.closed === true && timers.pending.size === 1);
    timers.fireNext();
    await until("the revocation", () => d.eventsNamed("sessionRevoked").length === 1);
    await new Promise((resolve) => setTimeout(resolve, 200));
    expect(timers.pending.size).toBe(0);
    expect(d.sockets).toHaveLength(1);
    expect(d.eventsNamed("sessionRevoked")).toHaveLength(1);
  });

  it("while the server does not answer writes offline and asks again after 1, 2 and 4 s", async () => {
    const timers = new VirtualTimers();
    // Long enough that a loaded machine still answers the last, unhung probe in time.
    device = await openDevice({ timers, sessionCheckTimeoutMs: 1000 });
    const d = device;
    await setSwitches(d.account.email, { upgrade: "refuse", profile: "hang" });
    d.engine.start();
    await until("the reconnect timer", () => d.sockets[0]?.closed === true && timers.pending.size === 1);
    timers.fireNext();
    const waits: number[] = [];
    for (let probe = 1; probe <= 3; probe++) {
      await until(
        `probe ${probe}`,
        () => d.logged("sync: session check").length === probe && timers.pending.size === 1,
      );
      waits.push(timers.fireNext());
    }
    expect(waits).toEqual([1000, 2000, 4000]);
    expect(d.logged("sync: session check").map((l) => l.line)).toEqual([
      'sync: session check returned "offline", retrying in 1000ms',
      'sync: session check returned "offline", retrying in 2000ms',
      'sync: session check returned "offline", retrying in 4000ms',
    ]);
    expect(d.connections.at(-1)).toBe("offline");

    // Once the server answers again, the probe writes the fallback's state and connects.
    await until("probe 4", () => d.logged("sync: session check").length === 4 && timers.pending.size === 1);
    await setSwitches(d.account.email, { profile: "off", upgrade: "off" });
    expect(timers.fireNext()).toBe(8000);
    await until("the socket", () => d.sockets[1]?.opened === true);
    expect(d.connections.slice(-2)).toEqual(["degraded", "online"]);
  });
});
