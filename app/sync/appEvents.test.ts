import { describe, expect, it } from "vitest";
import {
  appEventNames,
  createAppEventsStore,
  getAppEventsStore,
  type NotesChange,
  setAppEventReactions,
} from "./appEvents";

async function flush(): Promise<void> {
  for (let i = 0; i < 30; i++) await Promise.resolve();
}

function later(): { promise: Promise<void>; release: () => void } {
  let release!: () => void;
  const promise = new Promise<void>((r) => (release = r));
  return { promise, release };
}

describe("application events", () => {
  it("runs the reactions to one event one after another, without holding up other events", async () => {
    const log: string[] = [];
    const slow = later();
    const events = createAppEventsStore({
      notesChanged: async (change) => {
        log.push(`start ${change.added?.[0]}`);
        if (change.added?.[0] === "n1") await slow.promise;
        log.push(`end ${change.added?.[0]}`);
      },
      syncError: (message) => void log.push(`error ${message}`),
    });
    const first = events.operations.notesChanged({ added: ["n1"] });
    const second = events.operations.notesChanged({ added: ["n2"] });
    events.operations.syncError("Sync failed");
    await flush();
    expect(log).toEqual(["start n1", "error Sync failed"]);
    slow.release();
    await Promise.all([first, second]);
    expect(log).toEqual(["start n1", "error Sync failed", "end n1", "start n2", "end n2"]);
  });

  it("tells observers of each call's argument; one added later misses the earlier calls", async () => {
    const events = createAppEventsStore();
    const early: NotesChange[] = [];
    events.onExecution("notesChanged", (_h, change) => early.push(change));
    await events.operations.notesChanged({ deleted: ["a"] });
    const late: NotesChange[] = [];
    events.onExecution("notesChanged", (_h, change) => late.push(change));
    await events.operations.notesChanged({ updated: ["b"], profiles: { personal: true } });
    expect(early).toEqual([{ deleted: ["a"] }, { updated: ["b"], profiles: { personal: true } }]);
    expect(late).toEqual([{ updated: ["b"], profiles: { personal: true } }]);
  });

  it("has one operation per event, each raisable without a reaction", async () => {
    const events = createAppEventsStore();
    for (const name of appEventNames) {
      const op = events.operations[name] as unknown as ((arg?: unknown) => PromiseLike<void>) & {
        getLaneKey(arg?: unknown): string;
      };
      expect(op.getLaneKey()).toBe(name);
      await expect(op()).resolves.toBeUndefined();
    }
  });

  it("storeReady reads false until set, and each change notifies once", () => {
    const events = createAppEventsStore();
    const heard: boolean[] = [];
    events.subscribe("storeReady", (c) => heard.push(c.data));
    expect(events.get("storeReady")).toBe(false);
    for (const v of [true, true, false, true]) events.operations.setStoreReady(v);
    expect(heard).toEqual([true, false, true]);
  });

  it("the page-wide store stays the same and takes its reactions later", async () => {
    const store = getAppEventsStore();
    expect(getAppEventsStore()).toBe(store);
    const seen: string[] = [];
    setAppEventReactions({ verificationRequested: (email) => void seen.push(`a ${email}`) });
    await store.operations.verificationRequested("x@example.com");
    setAppEventReactions({ connected: () => void seen.push("b connected") });
    await store.operations.verificationRequested("y@example.com");
    await store.operations.connected();
    expect(seen).toEqual(["a x@example.com", "b connected"]);
  });
});
