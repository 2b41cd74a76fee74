import { describe, expect, it } from "vitest";
import { type Concurrency, createStore, isAbortError } from "../index";
import { flush, gate, outcome } from "./helpers";

function storeWith(mode: Concurrency) {
  const g = gate<string, string>();
  const store = createStore({}, () => ({
    load: { type: "async", concurrency: mode, execute: g.execute },
  }));
  return { store, calls: g.calls };
}

describe("a second call while the lane is busy", () => {
  // The first execute ignores its signal and succeeds anyway, so cancelPrevious shows that an
  // aborted run's late success is discarded.
  const cases: {
    mode: Concurrency;
    started: string[];
    overlap: boolean;
    first: string;
    second: { status: string; data?: string };
  }[] = [
    {
      mode: "enqueue",
      started: ["a", "b"],
      overlap: false,
      first: "success",
      second: { status: "success", data: "B" },
    },
    {
      mode: "cancelPrevious",
      started: ["a", "b"],
      overlap: true,
      first: "cancelled",
      second: { status: "success", data: "B" },
    },
    {
      mode: "deduplicate",
      started: ["a"],
      overlap: false,
      first: "success",
      second: { status: "success", data: "A" },
    },
    {
      mode: "switchLatest",
      started: ["a", "b"],
      overlap: false,
      first: "success",
      second: { status: "success", data: "B" },
    },
  ];
  it.each(cases)("$mode", async ({ mode, started, overlap, first, second }) => {
    const { store, calls } = storeWith(mode);
    const h1 = store.operations.load("a");
    const h2 = store.operations.load("b");
    const o1 = outcome(h1);
    const o2 = outcome(h2);
    expect(calls.length).toBe(overlap ? 2 : 1);
    calls[0]!.resolve("A");
    await flush();
    if (calls[1]) {
      // On the lanes that never overlap, the second execute starts only after the first ended.
      calls[1].resolve("B");
    }
    await flush();
    expect(calls.map((c) => c.params)).toEqual(started);
    expect(h1.getState().status).toBe(first);
    expect(h2.getState()).toMatchObject(second);
    if (first === "cancelled") {
      const r = await o1;
      expect(r.ok).toBe(false);
      expect(!r.ok && isAbortError(r.error) && (r.error as Error).message).toBe("Aborted");
      expect(calls[0]!.signal.aborted).toBe(true);
    } else expect(await o1).toEqual({ ok: true, value: "A" });
    expect(await o2).toEqual({ ok: true, value: second.data });
  });
});

describe("enqueue", () => {
  it("runs in call order past a failure and skips a call cancelled while it waits", async () => {
    const { store, calls } = storeWith("enqueue");
    const [h1, h2, h3] = ["a", "b", "c"].map((p) => store.operations.load(p));
    const outcomes = [h1!, h2!, h3!].map(outcome);
    h2!.cancel();
    await flush();
    // A queued call cancelled while its predecessor runs stays loading until that one ends.
    expect(h2!.getState().status).toBe("loading");
    calls[0]!.reject(new Error("first failed"));
    await flush();
    expect(h1!.getState()).toMatchObject({ status: "error", isError: true });
    expect(h2!.getState()).toMatchObject({ status: "cancelled", isCancelled: true });
    expect(calls.map((c) => c.params)).toEqual(["a", "c"]);
    calls[1]!.resolve("C");
    await flush();
    const [r1, r2, r3] = await Promise.all(outcomes);
    expect(r1).toMatchObject({ ok: false, error: { message: "first failed" } });
    expect(r2!.ok === false && isAbortError(r2!.error)).toBe(true);
    expect(r3).toEqual({ ok: true, value: "C" });
    expect(h3!.getState()).toMatchObject({ status: "success", data: "C", retryCount: 0 });
  });

  it("gives each lane key its own queue", async () => {
    const g = gate<{ id: string; n: number }, number>();
    const store = createStore({}, () => ({
      save: {
        type: "async",
        concurrency: "enqueue",
        key: (p: { id: string }) => `save:${p.id}`,
        execute: g.execute,
      },
    }));
    expect(store.operations.save.getLaneKey({ id: "x", n: 0 })).toBe("save:x");
    store.operations.save({ id: "x", n: 1 });
    store.operations.save({ id: "y", n: 2 });
    store.operations.save({ id: "x", n: 3 });
    expect(g.calls.map((c) => c.params.n)).toEqual([1, 2]);
    g.calls[0]!.resolve(1);
    await flush();
    expect(g.calls.map((c) => c.params.n)).toEqual([1, 2, 3]);
  });
});

describe("deduplicate", () => {
  it("cancelling a follower changes only the follower", async () => {
    const { store, calls } = storeWith("deduplicate");
    const lead = store.operations.load("a");
    const follower = store.operations.load("b");
    follower.cancel();
    expect(follower.getState().status).toBe("cancelled");
    expect(calls[0]!.signal.aborted).toBe(false);
    calls[0]!.resolve("A");
    expect(await lead).toBe("A");
    expect(follower.getState().status).toBe("cancelled");
    // The lane is free again: a new call runs afresh.
    store.operations.load("c");
    expect(calls.map((c) => c.params)).toEqual(["a", "c"]);
  });
});

describe("switchLatest", () => {
  it("coalesces the calls made during a run into one run with the latest params", async () => {
    const g = gate<number, string>();
    const store = createStore({}, () => ({
      search: { type: "async", concurrency: "switchLatest", execute: g.execute },
    }));
    const running = store.operations.search(0);
    const later = [1, 2, 3].map((n) => store.operations.search(n));
    await flush();
    expect(g.calls.map((c) => c.params)).toEqual([0]);
    expect(g.calls[0]!.signal.aborted).toBe(false);
    g.calls[0]!.resolve("r0");
    await flush();
    expect(g.calls.map((c) => c.params)).toEqual([0, 3]);
    g.calls[1]!.resolve("r3");
    expect(await running).toBe("r0");
    expect(await Promise.all(later)).toEqual(["r3", "r3", "r3"]);
    for (const h of later) expect(h.getState()).toMatchObject({ status: "success", data: "r3" });
  });

  it("a failing follow-up run fails every joined call", async () => {
    const g = gate<number, string>();
    const store = createStore({}, () => ({
      search: { type: "async", concurrency: "switchLatest", execute: g.execute },
    }));
    store.operations.search(0);
    const joined = [1, 2].map((n) => store.operations.search(n));
    g.calls[0]!.resolve("r0");
    await flush();
    g.calls[1]!.reject(new Error("offline"));
    await flush();
    for (const h of joined)
      expect(h.getState()).toMatchObject({ status: "error", error: { message: "offline" } });
  });
});

describe("waitFor", () => {
  function lanesStore() {
    const g = gate<{ lane: string; waits: string[] }, string>();
    const store = createStore({}, () => ({
      job: {
        type: "async",
        concurrency: "enqueue",
        key: (p: { lane: string }) => p.lane,
        waitFor: (p: { waits: string[] }) => p.waits,
        execute: g.execute,
      },
      other: {
        type: "async",
        concurrency: "enqueue",
        key: (p: { lane: string }) => p.lane,
        execute: g.execute,
      },
    }));
    const started = () => g.calls.map((c) => c.params.lane);
    return { store, calls: g.calls, started };
  }

  it("holds a run until the lanes it names are free", async () => {
    const { store, calls, started } = lanesStore();
    store.operations.other({ lane: "a", waits: [] });
    const h = store.operations.job({ lane: "b", waits: ["a"] });
    await flush();
    expect(started()).toEqual(["a"]);
    // The waiting run already holds its lane.
    expect(store.operations.other({ lane: "b", waits: [] }).getState().status).toBe("loading");
    expect(started()).toEqual(["a"]);
    calls[0]!.reject(new Error("a failed"));
    await flush();
    expect(started()).toEqual(["a", "b"]);
    calls[1]!.resolve("B");
    expect(await h).toBe("B");
  });

  it.each([
    { what: "its own lane", calls: [{ lane: "a", waits: ["a"] }] },
    {
      what: "two lanes that name each other",
      calls: [
        { lane: "a", waits: ["c", "b"] },
        { lane: "b", waits: ["a"] },
      ],
    },
  ])("never hangs on $what", async ({ calls: jobs }) => {
    const { store, calls, started } = lanesStore();
    // Lane "c" is busy first, so the run on "a" is waiting when the run on "b" looks at it.
    store.operations.other({ lane: "c", waits: [] });
    const handles = jobs.map((p) => store.operations.job(p));
    await flush();
    calls[0]!.resolve("c done");
    await flush();
    for (let i = 1; i < calls.length + 1 && i < 5; i++) {
      await flush();
      calls.forEach((c) => c.resolve(c.params.lane));
    }
    await flush();
    expect(started().sort()).toEqual(["c", ...jobs.map((j) => j.lane)].sort());
    for (const h of handles) expect(h.getState().status).toBe("success");
  });

  it("a queued call that names its own lane does not wait for itself or for calls queued behind it", async () => {
    const { store, calls, started } = lanesStore();
    store.operations.other({ lane: "a", waits: [] });
    const queued = store.operations.job({ lane: "a", waits: ["a"] });
    const behind = store.operations.job({ lane: "a", waits: ["a"] });
    calls[0]!.resolve("first");
    await flush();
    expect(started()).toEqual(["a", "a"]);
    calls[1]!.resolve("second");
    await flush();
    calls[2]!.resolve("third");
    expect(await queued).toBe("second");
    expect(await behind).toBe("third");
  });

  it("an abort while waiting cancels the run before it executes", async () => {
    const { store, calls, started } = lanesStore();
    store.operations.other({ lane: "a", waits: [] });
    const h = store.operations.job({ lane: "b", waits: ["a"] });
    const o = outcome(h);
    h.cancel();
    await flush();
    expect(h.getState().status).toBe("cancelled");
    calls[0]!.resolve("A");
    await flush();
    expect(started()).toEqual(["a"]);
    expect((await o).ok).toBe(false);
  });
});
