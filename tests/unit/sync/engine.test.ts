// The engine's work chain, its sync pass, the server pushes it reacts to, the public key check and
// the pending summary, on a harness host's database against the fake server.
import { afterEach, describe, expect, it, vi } from "vitest";
import { encodeWire } from "../../../app/api/wire";
import { buildPublicKeyBundle, KEYPAIR_SEED_LABEL, unwrapUnderDataKey } from "../../../app/crypto";
import { noteDoc, seedNotes } from "../../../app/db/notesTestSupport";
import type { SyncContext } from "../../../app/sync/types";
import { openDevice, until, type Device, type DeviceOptions } from "./device";
import { setSwitches } from "./fakeSwitches";

let device: Device | undefined;
afterEach(async () => {
  vi.restoreAllMocks();
  await device?.close();
  device = undefined;
});

async function open(options: DeviceOptions = {}): Promise<Device> {
  device = await openDevice(options);
  return device;
}

/** A promise and its resolve, for a step the test lets finish. */
function gate(): { wait: Promise<void>; open: () => void } {
  let open!: () => void;
  const wait = new Promise<void>((resolve) => (open = resolve));
  return { wait, open };
}

const stepNames = (d: Device) => d.steps.map((s) => s.step);
/** The steps with the clock each began at. */
const stepClocks = (d: Device) => d.steps.map(({ step, clock }) => ({ step, clock }));
const frame = (value: Parameters<typeof encodeWire>[0]) => encodeWire(value);

describe("the work chain", () => {
  it("ends a pass at a failing step, keeps the reconcile request, and runs it in the next pass", async () => {
    let failing = true;
    const d = await open({
      steps: {
        pushLocalChanges: async (ctx: SyncContext) => {
          d.steps.push({ step: "push", clock: ctx.lastSyncedClock });
          ctx.reconcileRequested = true;
          if (failing) throw new Error("push broke");
          return {};
        },
      },
      pullTo: () => 0,
    });
    await d.engine.pushPending();
    expect(stepNames(d)).toEqual(["push"]);
    expect(d.logged("sync error")).toMatchObject([{ line: "sync error: push broke" }]);
    failing = false;
    await d.engine.pushPending();
    expect(stepNames(d)).toEqual(["push", "push", "pull", "download", "reconcile"]);
  });

  it("runs passes asked for during a pass one after another, each caller waiting for its own", async () => {
    const first = gate();
    let passes = 0;
    const d = await open({
      steps: {
        pushLocalChanges: async () => {
          const pass = ++passes;
          d.steps.push({ step: "push", clock: pass });
          if (pass === 1) await first.wait;
          return {};
        },
      },
      pullTo: () => 0,
    });
    const finished: number[] = [];
    const calls = [1, 2, 3, 4].map((n) => d.engine.pushPending().then(() => finished.push(n)));
    await until("the first pass", () => passes === 1);
    expect(finished).toEqual([]);
    first.open();
    await Promise.all(calls);
    expect(finished).toEqual([1, 2, 3, 4]);
    expect(d.steps.filter((s) => s.step === "push").map((s) => s.clock)).toEqual([1, 2, 3, 4]);
    expect(stepNames(d).filter((s) => s === "pull")).toHaveLength(4);
  });

  it("stops after everything queued, also a failed last item; waiting calls fail with sync stopped", async () => {
    const order: string[] = [];
    const d: Device = await open({
      steps: {
        pushLocalChanges: async () => {
          // The server's replies are held back, so this call waits on the socket.
          d.sockets[0]!.hold = true;
          order.push("push waits");
          await d.api.getVersionInfo();
          return {};
        },
        runReconcile: async () => {
          order.push("reconcile");
          throw new Error("reconcile broke");
        },
      },
      pullTo: () => 0,
    });
    d.engine.start();
    await until("the pass on the open socket", () => order.includes("push waits"));
    const drained = d.engine.drainReconcile().then(
      () => order.push("drain resolved"),
      (err: Error) => order.push(`drain rejected: ${err.message}`),
    );
    const stopped = d.engine.stop().then(() => order.push("stopped"));
    await Promise.all([drained, stopped]);
    expect(order).toEqual(["push waits", "reconcile", "drain rejected: reconcile broke", "stopped"]);
    expect(d.logged("sync error")).toMatchObject([{ line: "sync error: sync stopped" }]);
    expect(d.connections.at(-1)).toBe("online");
    expect(d.api.wsTransport).toBeNull();
    await until("the socket to close", () => d.sockets[0]!.closed);
  });

  it("forceReconcile stores a forced plan before the run, and fails its caller with the run's error", async () => {
    const d = await open({
      steps: {
        runReconcile: async (ctx: SyncContext) => {
          d.steps.push({ step: "reconcile", clock: ctx.lastSyncedClock });
          if (!(await ctx.deps.reconcileRepo.hasPending())) throw new Error("no plan stored");
          throw new Error("reconcile broke");
        },
      },
    });
    expect(await d.engine.hasPendingReconcile()).toBe(false);
    await expect(d.engine.forceReconcile()).rejects.toThrow("reconcile broke");
    expect(await d.engine.hasPendingReconcile()).toBe(true);
    // The chain goes on after a failed item.
    await d.engine.pushPending();
    expect(stepNames(d)).toEqual(["reconcile", "push", "pull", "download"]);
  });
});

describe("server pushes", () => {
  it("pulls for a sync nudge past the last pull's clock, and always for one without a clock", async () => {
    const d = await open({ pullTo: () => 7 });
    d.engine.start();
    await until("the first pass", () => d.sockets[0]?.opened === true && d.steps.length === 3);
    const socket = d.sockets[0]!;
    socket.deliver(frame({ type: "sync", server_clock: 7 }));
    socket.deliver(frame({ type: "sync", server_clock: 8 }));
    socket.deliver(frame({ type: "sync" }));
    await until("two nudge pulls", () => d.steps.length === 7);
    // The nudges pull and download; they never push.
    expect(stepClocks(d).slice(3)).toEqual([
      { step: "pull", clock: 7 },
      { step: "download", clock: 7 },
      { step: "pull", clock: 7 },
      { step: "download", clock: 7 },
    ]);
  });

  it("right after start pulls for any positive clock, and skips a nudge an earlier pass overtook", async () => {
    const pushGate = gate();
    let pulledTo = 0;
    const d = await open({
      steps: {
        pushLocalChanges: async (ctx: SyncContext) => {
          d.steps.push({ step: "push", clock: ctx.lastSyncedClock });
          await pushGate.wait;
          return {};
        },
      },
      pullTo: () => (pulledTo += 5),
    });
    // A socket that never opens: no pass of its own, so the nudge is the first item.
    await setSwitches(d.account.email, { upgrade: "hang" });
    d.engine.start();
    await until("the socket", () => d.sockets.length === 1);
    d.sockets[0]!.deliver(frame({ type: "sync", server_clock: 1 }));
    await until("the nudge pull", () => d.steps.length === 2);
    expect(stepClocks(d)).toEqual([
      { step: "pull", clock: 0 },
      { step: "download", clock: 5 },
    ]);

    // A pass is running; a nudge for clock 9 waits behind it, and its pull reaches 10.
    const pass = d.engine.pushPending();
    await until("the pass", () => d.steps.length === 3);
    d.sockets[0]!.deliver(frame({ type: "sync", server_clock: 9 }));
    pushGate.open();
    await pass;
    await d.engine.pushPending();
    expect(d.steps.slice(2).map((s) => s.step)).toEqual([
      "push",
      "pull",
      "download",
      "push",
      "pull",
      "download",
    ]);
  });

  it("raises verificationRequested and sessionRevoked; ignores what it cannot read", async () => {
    const d = await open({ pullTo: () => 0 });
    await setSwitches(d.account.email, { upgrade: "hang" });
    d.engine.start();
    await until("the socket", () => d.sockets.length === 1);
    const socket = d.sockets[0]!;
    for (const ignored of [
      new Uint8Array([0xff, 0x00, 0x01]),
      frame({ type: "something_new" }),
      frame({ type: "verification_requested" }),
      frame(["sync"]),
      frame("sync"),
    ]) {
      socket.deliver(ignored);
    }
    socket.deliver(frame({ type: "verification_requested", requester_email: "asker@test.pemra" }));
    socket.deliver(frame({ type: "revoked" }));
    await until("the events", () => d.eventsNamed("sessionRevoked").length === 1);
    expect(d.events).toEqual([
      { name: "verificationRequested", arg: "asker@test.pemra" },
      { name: "sessionRevoked", arg: undefined },
    ]);
    await d.engine.drainReconcile();
    expect(d.steps).toEqual([{ step: "reconcile", clock: 0 }]);
  });
});

describe("the public key check", () => {
  it("re-publishes a legacy key once, from the account's own seed", async () => {
    const d = await open({ pullTo: () => 0 });
    await d.api.updatePublicKey(new Uint8Array(32).fill(7));
    const update = vi.spyOn(d.api, "updatePublicKey");
    const lookup = vi.spyOn(d.api, "lookupUser");
    await d.engine.pushPending();
    await d.engine.pushPending();

    const seed = await unwrapUnderDataKey(
      d.session.dataKey,
      d.session.encrypted_keypair_seed,
      KEYPAIR_SEED_LABEL,
    );
    expect(update.mock.calls).toEqual([[buildPublicKeyBundle(seed)]]);
    expect(lookup).toHaveBeenCalledTimes(1);
    expect((await d.api.lookupUser(d.account.email)).public_key).toEqual(buildPublicKeyBundle(seed));
    expect(d.logged("sync: re-published")).toMatchObject([
      { line: "sync: re-published public key as post-quantum bundle" },
    ]);
  });

  it("logs a failed lookup, goes on with the pass, and tries again in the next", async () => {
    const d = await open({ pullTo: () => 0 });
    const lookup = vi.spyOn(d.api, "lookupUser").mockRejectedValueOnce(new Error("lookup down"));
    const update = vi.spyOn(d.api, "updatePublicKey");
    await d.engine.pushPending();
    expect(d.logged("sync: pq")).toMatchObject([
      { line: "sync: pq public-key migration deferred: lookup down" },
    ]);
    expect(stepNames(d)).toEqual(["push", "pull", "download"]);
    await d.engine.pushPending();
    await d.engine.pushPending();
    // The second lookup finds the current bundle the registration published: nothing to send.
    expect(lookup).toHaveBeenCalledTimes(2);
    expect(update).not.toHaveBeenCalled();
  });
});

describe("queries and start", () => {
  it("counts dirty notes and projects, pending uploads and pending deletions", async () => {
    const d = await open();
    const { notesRepo, projectsRepo, attachmentsRepo } = d.deps;
    await notesRepo.saveContent(
      {
        id: "n-dirty",
        owner_user_id: d.session.user_id,
        project_id: null,
        type: "note",
        created_at: 1,
        updated_at: 1,
        crdt_doc: noteDoc({ text: "edited" }),
      },
      { markDirty: true },
    );
    await seedNotes(notesRepo, [{ id: "n-clean", created_at: 2, owner_user_id: d.session.user_id }]);
    await d.db.transaction((tx) =>
      projectsRepo.withTx(tx).upsert({
        id: "p-dirty",
        name: "Project",
        color: "#3b82f6",
        encryption_key: new Uint8Array(32),
        meta_note_id: "m-1",
        created_at: 1,
        updated_at: 1,
      }),
    );
    await attachmentsRepo.insertPending({ id: "a-upload", note_id: "n-dirty" });
    await attachmentsRepo.insertSynced({ id: "a-deleted", note_id: "n-clean" });
    await attachmentsRepo.insertSynced({ id: "a-kept", note_id: "n-clean" });
    await attachmentsRepo.softDelete("a-deleted");
    expect(await d.engine.pendingSummary()).toEqual({ notes: 1, projects: 1, attachments: 2 });
  });

  it("start without a socket factory throws", async () => {
    const d = await open();
    const { createSyncEngine } = await import("../../../app/sync/engine");
    const engine = createSyncEngine({ ...d.deps, wsFactory: undefined });
    expect(() => engine.start()).toThrow("sync engine requires a wsFactory to start");
  });
});
