import { afterEach, describe, expect, it, vi } from "vitest";
import { AbortError, createStore, isAbortError } from "../index";
import { flush, gate, outcome } from "./helpers";

afterEach(() => {
  vi.useRealTimers();
});

describe("resolve", () => {
  it("finishes from state after one microtask without calling execute", async () => {
    const execute = vi.fn(async () => "fetched");
    const onSuccess = vi.fn();
    const store = createStore({ cached: "kept" as string | undefined }, ({ get }) => ({
      load: {
        type: "async",
        concurrency: "deduplicate",
        resolve: () => get("cached"),
        onSuccess,
        execute,
      },
    }));
    const h = store.operations.load();
    expect(h.getState().status).toBe("loading");
    await Promise.resolve();
    expect(h.getState()).toMatchObject({ status: "success", data: "kept", resolvedFromStore: true });
    expect(await h).toBe("kept");
    expect(execute).not.toHaveBeenCalled();
    expect(onSuccess).toHaveBeenCalledWith("kept", undefined);
  });

  it("runs execute when resolve gives nothing, and takes no lane when it gives a value", async () => {
    const g = gate<boolean, string>();
    const store = createStore({}, () => ({
      load: {
        type: "async",
        concurrency: "deduplicate",
        resolve: (fromStore: boolean) => (fromStore ? "stored" : undefined),
        execute: g.execute,
      },
    }));
    const stored = store.operations.load(true);
    // The lane is free, so this call runs afresh instead of following the resolved one.
    const fetched = store.operations.load(false);
    expect(g.calls).toHaveLength(1);
    g.calls[0]!.resolve("fetched");
    expect(await stored).toBe("stored");
    expect(await fetched).toBe("fetched");
    expect(fetched.getState().resolvedFromStore).toBe(false);
  });
});

describe("retry", () => {
  it("tries 1 + maxRetries times with the delay between, then fails with the last error", async () => {
    vi.useFakeTimers();
    let n = 0;
    const execute = vi.fn(async () => {
      throw new Error(`failure ${++n}`);
    });
    const store = createStore({}, () => ({
      load: { type: "async", concurrency: "enqueue", retry: { maxRetries: 2, retryDelay: 100 }, execute },
    }));
    const h = store.operations.load();
    const counts: number[] = [];
    h.subscribe((s) => counts.push(s.retryCount));
    const o = outcome(h);
    await vi.advanceTimersByTimeAsync(99);
    expect(execute).toHaveBeenCalledTimes(1);
    expect(h.getState().retryCount).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(execute).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(100);
    expect(execute).toHaveBeenCalledTimes(3);
    expect(await o).toMatchObject({ ok: false, error: { message: "failure 3" } });
    expect(h.getState()).toMatchObject({ status: "error", retryCount: 2 });
    expect([...new Set(counts)]).toEqual([1, 2]);
  });

  it("passes the retry index to a delay function; the operation's fields win over the store's", async () => {
    vi.useFakeTimers();
    const delays: number[] = [];
    const execute = vi.fn(async () => {
      throw "plain text";
    });
    const store = createStore(
      {},
      () => ({
        load: {
          type: "async",
          concurrency: "enqueue",
          retry: { retryDelay: (i: number) => (delays.push(i), 10) },
          execute,
        },
      }),
      { retry: { maxRetries: 2, retryDelay: 5000 } },
    );
    const o = outcome(store.operations.load());
    await vi.advanceTimersByTimeAsync(20);
    expect(delays).toEqual([0, 1]);
    expect(execute).toHaveBeenCalledTimes(3);
    const r = await o;
    // A thrown value that is no error becomes one with its text.
    expect(!r.ok && r.error instanceof Error && r.error.message).toBe("plain text");
  });

  it("a cancel during the wait ends the call cancelled without another attempt", async () => {
    vi.useFakeTimers();
    const execute = vi.fn(async () => {
      throw new Error("down");
    });
    const onError = vi.fn();
    const store = createStore({}, () => ({
      load: {
        type: "async",
        concurrency: "enqueue",
        retry: { maxRetries: 3, retryDelay: 100 },
        onError,
        execute,
      },
    }));
    const h = store.operations.load();
    const o = outcome(h);
    await vi.advanceTimersByTimeAsync(50);
    h.cancel();
    await vi.advanceTimersByTimeAsync(1000);
    expect(execute).toHaveBeenCalledTimes(1);
    expect(h.getState().status).toBe("cancelled");
    expect(onError).not.toHaveBeenCalled();
    const r = await o;
    expect(!r.ok && isAbortError(r.error)).toBe(true);
  });
});

describe("abort errors", () => {
  // Neither an abort error from execute nor any failure after a cancel is a failure of the call.
  it.each([
    { what: "execute fails with an abort error", cancel: false, fail: () => new AbortError("stopped") },
    {
      what: "execute fails with a DOM abort error",
      cancel: false,
      fail: () => new DOMException("x", "AbortError"),
    },
    { what: "execute fails otherwise after a cancel", cancel: true, fail: () => new Error("socket closed") },
  ])("$what: cancelled, never retried, never reported", async ({ cancel, fail }) => {
    const g = gate<void, string>();
    const execute = vi.fn(g.execute);
    const onError = vi.fn();
    const store = createStore({}, () => ({
      load: { type: "async", concurrency: "enqueue", retry: { maxRetries: 3 }, onError, execute },
    }));
    const h = store.operations.load();
    const o = outcome(h);
    if (cancel) h.cancel();
    g.calls[0]!.reject(fail());
    await flush();
    expect(execute).toHaveBeenCalledTimes(1);
    expect(onError).not.toHaveBeenCalled();
    expect(h.getState()).toMatchObject({ status: "cancelled", isCancelled: true, isError: false });
    const r = await o;
    expect(!r.ok && isAbortError(r.error)).toBe(true);
  });
});

describe("handlers", () => {
  it.each([
    { what: "onSuccess", settle: "resolve" as const, status: "success" },
    { what: "onError", settle: "reject" as const, status: "error" },
  ])(
    "$what that throws still lets the state turn, and its error fails the promise",
    async ({ settle, status }) => {
      const g = gate<number, string>();
      const thrower = () => {
        throw new Error("handler broke");
      };
      const store = createStore({}, () => ({
        save: {
          type: "async",
          concurrency: "enqueue",
          onSuccess: thrower,
          onError: thrower,
          execute: g.execute,
        },
      }));
      const h = store.operations.save(1);
      const o = outcome(h);
      if (settle === "resolve") g.calls[0]!.resolve("done");
      else g.calls[0]!.reject(new Error("save failed"));
      expect(await o).toMatchObject({ ok: false, error: { message: "handler broke" } });
      expect(h.getState().status).toBe(status);
    },
  );

  it("onSuccess and onError see the result or error with the params before the state turns", async () => {
    const seen: unknown[] = [];
    const store = createStore({}, () => ({
      op: {
        type: "async",
        concurrency: "enqueue",
        execute: async (n: number) => {
          if (n < 0) throw new Error("negative");
          return n * 2;
        },
        onSuccess: (r: number, p: number) => seen.push(["ok", r, p, h1.getState().status]),
        onError: (e: unknown, p: number) => seen.push(["err", (e as Error).message, p]),
      },
    }));
    const h1 = store.operations.op(2);
    await h1;
    await outcome(store.operations.op(-1));
    expect(seen).toEqual([
      ["ok", 4, 2, "loading"],
      ["err", "negative", -1],
    ]);
  });
});

describe("state slots", () => {
  it("notifies per key on changes by identity, also before the key has a slot", () => {
    const initial = { filter: { tag: "a" }, count: 0 };
    const store = createStore(initial, ({ set }) => ({
      set: { type: "sync", execute: ([k, v]: [string, unknown]) => set(k as "count", v as number) },
    }));
    // The slot holds a copy of the initial value.
    expect(store.get("filter")).toEqual({ tag: "a" });
    expect(store.get("filter")).not.toBe(initial.filter);
    const heard: [string, unknown][] = [];
    for (const k of ["filter", "count", "later"]) {
      store.subscribe(k as "count", (c) => heard.push([k, c.data]));
    }
    const same = store.get("filter");
    for (const [k, v] of [
      ["filter", same],
      ["filter", { tag: "a" }],
      ["count", 0],
      ["count", -0],
      ["count", NaN],
      ["count", NaN],
      ["later", 1],
    ] as [string, unknown][]) {
      store.operations.set([k, v]);
    }
    expect(heard).toEqual([
      ["filter", { tag: "a" }],
      ["count", -0],
      ["count", NaN],
      ["later", 1],
    ]);
    expect(store.get("later" as "count")).toBe(1);
  });

  it("update applies a function to the current value; a sync operation returns its result", () => {
    const store = createStore({ n: 1 }, ({ update, get }) => ({
      add: {
        type: "sync",
        execute: (k: number) => {
          update("n", (v) => v + k);
          return get("n");
        },
      },
      boom: {
        type: "sync",
        execute: () => {
          throw new Error("sync failure");
        },
      },
    }));
    expect(store.operations.add(2)).toEqual({ result: 3 });
    expect(() => store.operations.boom()).toThrow("sync failure");
  });
});

describe("execution listeners", () => {
  it("hear every call with its handle and params, in order; a late listener misses earlier calls", async () => {
    const store = createStore({}, ({ operations }) => ({
      ping: { type: "async", concurrency: "enqueue", execute: async (n: number) => n },
      // Definitions may call each other's operations when they run.
      pingTwice: {
        type: "async",
        concurrency: "enqueue",
        execute: async (n: number) => {
          await operations.ping(n);
          return operations.ping(n + 1);
        },
      },
    }));
    const early: unknown[] = [];
    store.onExecution("ping", (h, p) => early.push([p, h.getState().status]));
    store.operations.ping(1);
    const late: unknown[] = [];
    const off = store.onExecution("ping", (_h, p) => late.push(p));
    expect(await store.operations.pingTwice(5)).toBe(6);
    off();
    store.operations.ping(9);
    expect(early).toEqual([
      [1, "loading"],
      [5, "loading"],
      [6, "loading"],
      [9, "loading"],
    ]);
    expect(late).toEqual([5, 6]);
  });
});

describe("destroy", () => {
  it("cancels running, queued and waiting calls, drops listeners and keeps the state", async () => {
    const g = gate<number, string>();
    const store = createStore({ v: 1 }, ({ set }) => ({
      put: { type: "sync", execute: (v: number) => set("v", v) },
      save: { type: "async", concurrency: "enqueue", execute: g.execute },
      search: { type: "async", concurrency: "switchLatest", execute: g.execute },
    }));
    const heard = vi.fn();
    const calls = vi.fn();
    store.subscribe("v", heard);
    store.onExecution("save", calls);
    const handles = [
      store.operations.save(1),
      store.operations.save(2),
      store.operations.search(3),
      store.operations.search(4),
    ];
    const outcomes = handles.map(outcome);
    store.destroy();
    // execute of the first save ignores its signal and succeeds late: still cancelled.
    g.calls[0]!.resolve("late");
    g.calls[1]!.resolve("late");
    await flush();
    for (const h of handles) expect(h.getState().status).toBe("cancelled");
    for (const r of await Promise.all(outcomes)) expect(!r.ok && isAbortError(r.error)).toBe(true);
    expect(g.calls.map((c) => c.params)).toEqual([1, 3]);
    store.operations.put(5);
    store.operations.save(6);
    expect(store.get("v")).toBe(5);
    expect(heard).not.toHaveBeenCalled();
    expect(calls).toHaveBeenCalledTimes(2);
  });
});

describe("settled", () => {
  it("waits for every run, the queued and follow-up ones they start included, however each ends", async () => {
    const g = gate<number, string>();
    const store = createStore({}, () => ({
      save: { type: "async", concurrency: "enqueue", execute: g.execute },
      search: { type: "async", concurrency: "switchLatest", execute: g.execute },
    }));
    const handles = [store.operations.save(1), store.operations.save(2), store.operations.search(3)];
    store.operations.search(4);
    handles.forEach((h) => void outcome(h));
    let done = false;
    void store.settled().then(() => (done = true));
    // A cancelled run still counts until its execute, which ignores the signal, has ended.
    handles[0]!.cancel();
    const rounds: number[][] = [];
    for (await flush(); g.calls.length > 0; await flush()) {
      expect(done).toBe(false);
      const calls = g.calls.splice(0);
      rounds.push(calls.map((c) => c.params));
      calls[0]!.resolve("late");
      calls[1]!.reject(new Error("refused"));
    }
    expect([rounds, done]).toEqual([
      [
        [1, 3],
        [2, 4],
      ],
      true,
    ]);
    await expect(createStore({}, () => ({})).settled()).resolves.toBeUndefined();
  });
});

describe("definitions", () => {
  it.each([
    {
      what: "an asynchronous operation without a concurrency mode",
      def: { type: "async", execute: async () => 1 },
      error:
        'corvel: the asynchronous operation "op" needs a concurrency mode: "enqueue", "cancelPrevious", "deduplicate" or "switchLatest".',
    },
    {
      what: "an unknown concurrency mode",
      def: { type: "async", concurrency: "parallel", execute: async () => 1 },
      error: 'corvel: the asynchronous operation "op" has an unknown concurrency mode "parallel"',
    },
    {
      what: "a missing execute",
      def: { type: "sync" },
      error: 'corvel: the operation "op" needs an execute function.',
    },
  ])("refuses $what", ({ def, error }) => {
    expect(() => createStore({}, () => ({ op: def as never }))).toThrow(error);
  });
});
