// @vitest-environment happy-dom
import { act, type ReactNode, StrictMode, useState } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import { createStore } from "../../corvel";
import { useScopedStore, useStoreValue } from "../index";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const roots: Root[] = [];
afterEach(() => {
  for (const r of roots.splice(0)) act(() => r.unmount());
});

async function render(node: ReactNode): Promise<Root> {
  const root = createRoot(document.createElement("div"));
  roots.push(root);
  await act(async () => root.render(node));
  return root;
}

function profileStore() {
  return createStore({ profile: { name: "Ann", email: "ann@example.com" }, count: 0 }, ({ set }) => ({
    setProfile: { type: "sync", execute: (p: { name: string; email: string }) => set("profile", p) },
    setCount: { type: "sync", execute: (n: number) => set("count", n) },
  }));
}

describe("useStoreValue", () => {
  it("re-renders on a new value of the slot, not on the same value, and through a selector only when the field changes", async () => {
    const store = profileStore();
    const renders = { count: 0, name: 0 };
    const shown: { count?: number; name?: string } = {};
    function Count() {
      renders.count++;
      shown.count = useStoreValue(store, "count");
      return null;
    }
    function Name() {
      renders.name++;
      shown.name = useStoreValue(store, "profile", (p) => p.name);
      return null;
    }
    await render(
      <>
        <Count />
        <Name />
      </>,
    );
    const steps: [() => void, { count: number; name: number }][] = [
      [() => store.operations.setCount(0), { count: 1, name: 1 }],
      [() => store.operations.setCount(2), { count: 2, name: 1 }],
      // A new record with the same name: the slot changed, the selected field did not.
      [() => store.operations.setProfile({ name: "Ann", email: "new@example.com" }), { count: 2, name: 1 }],
      [() => store.operations.setProfile({ name: "Bo", email: "new@example.com" }), { count: 2, name: 2 }],
    ];
    for (const [step, expected] of steps) {
      await act(async () => step());
      expect(renders).toEqual(expected);
    }
    expect(shown).toEqual({ count: 2, name: "Bo" });
  });

  it("a selector that depends on props shows the new props' value in the same render", async () => {
    const store = createStore({ names: { a: "Ann", b: "Bo" } as Record<string, string> }, () => ({}));
    const shown: string[] = [];
    let pick!: (id: string) => void;
    function Picker() {
      const [id, setId] = useState("a");
      pick = setId;
      shown.push(useStoreValue(store, "names", (names) => names[id]!));
      return null;
    }
    await render(<Picker />);
    await act(async () => pick("b"));
    expect(shown).toEqual(["Ann", "Bo"]);
  });
});

/** Stores with a number, a log of what happened to them, and inits that wait for the test. */
function scopedFixture() {
  const log: string[] = [];
  let made = 0;
  const pendingInits = new Map<number, { resolve(): void; reject(e: unknown): void }>();
  const factory = () => {
    const id = ++made;
    log.push(`make ${id}`);
    return { id, destroy: () => log.push(`destroy ${id}`) };
  };
  type S = ReturnType<typeof factory>;
  const init = (s: S) => {
    log.push(`init ${s.id}`);
    return new Promise<void>((resolve, reject) => pendingInits.set(s.id, { resolve, reject }));
  };
  const used: number[] = [];
  const show = (id: number) => {
    if (used.at(-1) !== id) used.push(id);
  };
  let setDep!: (d: number) => void;
  /** Replaces its store when `dep` changes. */
  function Panel() {
    const [dep, set] = useState(0);
    setDep = set;
    show(useScopedStore(factory, init, [dep]).id);
    return null;
  }
  /** Keep one store for their whole life, with or without an init. */
  function FixedWithInit() {
    const [, set] = useState(0);
    setDep = set;
    show(useScopedStore(factory, init, []).id);
    return null;
  }
  function Fixed() {
    const [, set] = useState(0);
    setDep = set;
    show(useScopedStore(factory, []).id);
    return null;
  }
  return { log, used, pendingInits, Panel, Fixed, FixedWithInit, setDep: (d: number) => setDep(d) };
}

async function settleMicrotasks(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
  });
}

describe("useScopedStore", () => {
  it.each([
    { strict: false, withInit: true },
    { strict: true, withInit: true },
    { strict: true, withInit: false },
  ])(
    "with an empty list makes one store, inits it once after mount, uses it before init settles and destroys it on unmount (strict: $strict, init: $withInit)",
    async ({ strict, withInit }) => {
      const f = scopedFixture();
      const panel = withInit ? <f.FixedWithInit /> : <f.Fixed />;
      const root = await render(strict ? <StrictMode>{panel}</StrictMode> : panel);
      await settleMicrotasks();
      await act(async () => f.setDep(1));
      const made = withInit ? ["make 1", "init 1"] : ["make 1"];
      expect(f.log).toEqual(made);
      expect(f.used).toEqual([1]);
      await act(async () => root.unmount());
      await settleMicrotasks();
      expect(f.log).toEqual([...made, "destroy 1"]);
    },
  );

  it("a list changed twice before init settles destroys the first new store and keeps the last", async () => {
    const f = scopedFixture();
    await render(<f.Panel />);
    await act(async () => f.setDep(1));
    await act(async () => f.setDep(2));
    expect(f.log).toEqual(["make 1", "init 1", "make 2", "init 2", "destroy 2", "make 3", "init 3"]);
    // Until its successor's init settles the component keeps the old store.
    expect(f.used).toEqual([1]);
    // Store 2's init settling late changes nothing: that step was cleaned up.
    await act(async () => f.pendingInits.get(2)!.resolve());
    expect(f.used).toEqual([1]);
    await act(async () => f.pendingInits.get(3)!.resolve());
    await settleMicrotasks();
    expect(f.used).toEqual([1, 3]);
    expect(f.log.slice(7)).toEqual(["destroy 1"]);
  });

  it("a failing init still makes the new store current; unmount destroys the current one", async () => {
    const f = scopedFixture();
    const root = await render(<f.Panel />);
    await act(async () => f.pendingInits.get(1)!.reject(new Error("first load failed")));
    await act(async () => f.setDep(1));
    await act(async () => f.pendingInits.get(2)!.reject(new Error("load failed")));
    await settleMicrotasks();
    expect(f.used).toEqual([1, 2]);
    await act(async () => root.unmount());
    await settleMicrotasks();
    expect(f.log).toEqual(["make 1", "init 1", "make 2", "init 2", "destroy 1", "destroy 2"]);
  });

  it("unmounting while a new store prepares destroys both", async () => {
    const f = scopedFixture();
    const root = await render(<f.Panel />);
    await act(async () => f.setDep(1));
    await act(async () => root.unmount());
    await settleMicrotasks();
    expect(f.log.filter((l) => l.startsWith("destroy")).sort()).toEqual(["destroy 1", "destroy 2"]);
  });
});
