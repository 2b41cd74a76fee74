// @vitest-environment happy-dom
import { act, type ReactNode, StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createDb, feature, op, table, type Transaction } from "../../state/tarnlet";
import { DbProvider } from "../../state/tarnlet-react";
import { appSchemaOf } from "./appSchema";
import { addMinuteListener, useMinuteTick } from "../page/minuteTicker";
import { useCountdown } from "../page/useCountdown";
import { type MemberProfile, type ProjectOwners, useProjectOwners } from "./useProjectOwners";
import { useQueryChange } from "./useQueryChange";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const roots: { unmount(): void }[] = [];
afterEach(() => {
  for (const r of roots.splice(0)) act(() => r.unmount());
  vi.useRealTimers();
});

async function render(node: ReactNode) {
  const root = createRoot(document.createElement("div"));
  roots.push(root);
  await act(async () => root.render(<StrictMode>{node}</StrictMode>));
  return root;
}

describe("useCountdown", () => {
  it("shows the seconds, reaches 0 after them and starts again on restart", async () => {
    vi.useFakeTimers();
    let shown: ReturnType<typeof useCountdown> | undefined;
    function Cooldown() {
      shown = useCountdown(60);
      return null;
    }
    await render(<Cooldown />);
    expect(shown!.secondsLeft).toBe(60);
    await act(async () => vi.advanceTimersByTime(1500));
    expect(shown!.secondsLeft).toBe(59); // 58.5 left, rounded up
    await act(async () => vi.advanceTimersByTime(58_500));
    expect(shown!.secondsLeft).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
    await act(async () => shown!.restart());
    expect(shown!.secondsLeft).toBe(60);
    await act(async () => vi.advanceTimersByTime(10_000));
    expect(shown!.secondsLeft).toBe(50);
  });
});

describe("minute ticker", () => {
  it("runs one timer while listeners exist and calls each on every tick", async () => {
    vi.useFakeTimers();
    const a = vi.fn();
    const removeA = addMinuteListener(a);
    const removeB = addMinuteListener(vi.fn());
    expect(vi.getTimerCount()).toBe(1);
    vi.advanceTimersByTime(120_000);
    expect(a).toHaveBeenCalledTimes(2);
    removeA();
    expect(vi.getTimerCount()).toBe(1);
    removeB();
    expect(vi.getTimerCount()).toBe(0);
    vi.advanceTimersByTime(60_000);
    expect(a).toHaveBeenCalledTimes(2);
  });

  it("re-renders a component once a minute", async () => {
    vi.useFakeTimers();
    const renders = vi.fn();
    function Clock() {
      renders(useMinuteTick());
      return null;
    }
    const root = await render(<Clock />);
    await act(async () => vi.advanceTimersByTime(60_000));
    expect(renders).toHaveBeenLastCalledWith(1);
    act(() => root.unmount());
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("useQueryChange", () => {
  interface Item {
    id: string;
    n: number;
  }
  const items = table(appSchemaOf<Item>(), { key: "id" });
  const put = op((tx: Transaction, row: Item) => tx.upsert(items, row));

  it("is called with each new result, never for the first one", async () => {
    const db = createDb({ features: { f: feature({ tables: { items }, ops: { put } }) } });
    db.run(put, { id: "a", n: 1 });
    const seen: number[][] = [];
    function Watcher() {
      useQueryChange(items.all(), (rows) => seen.push(rows.map((r) => r.n)));
      return null;
    }
    await render(
      <DbProvider db={db}>
        <Watcher />
      </DbProvider>,
    );
    expect(seen).toEqual([]);
    await act(async () => {
      db.run(put, { id: "a", n: 2 });
      for (let i = 0; i < 5; i++) await Promise.resolve();
    });
    expect(seen).toEqual([[2]]);
  });
});

describe("useProjectOwners", () => {
  const profiles = (list: [string, string][]): MemberProfile[] =>
    list.map(([userId, name]) => ({ userId, name }));

  it.each<[string, string[], [string, MemberProfile[]][], string[], [string, string][]]>([
    ["one member is not shared", ["p1"], [["p1", profiles([["u1", "Ann"]])]], [], [["u1", "Ann"]]],
    [
      "two members are shared",
      ["p1", "p2"],
      [
        [
          "p1",
          profiles([
            ["u1", "Ann"],
            ["u2", "Bob"],
          ]),
        ],
        ["p2", profiles([["u1", "Annie"]])],
      ],
      ["p1"],
      [
        ["u1", "Ann"],
        ["u2", "Bob"],
      ],
    ],
    [
      "the first non-empty name wins",
      ["p2", "p1"],
      [
        ["p1", profiles([["u1", "Ann"]])],
        [
          "p2",
          profiles([
            ["u1", ""],
            ["u3", "Cy"],
          ]),
        ],
      ],
      ["p2"],
      [
        ["u3", "Cy"],
        ["u1", "Ann"],
      ],
    ],
    ["projects not loaded count as unshared", ["p9"], [], [], []],
  ])("%s", async (_, ids, held, shared, names) => {
    let result: ProjectOwners | undefined;
    function Owners() {
      result = useProjectOwners(ids, {
        projectProfiles: new Map(held),
        currentUserId: "u1",
        ensure: () => undefined,
      });
      return null;
    }
    await render(<Owners />);
    expect([...result!.sharedProjectIds]).toEqual(shared);
    expect([...result!.ownerNames]).toEqual(names);
    expect(result!.currentUserId).toBe("u1");
  });

  it("loads each project again only when the list of ids changes", async () => {
    const ensure = vi.fn();
    let ids = ["p1", "p2"];
    function Owners() {
      useProjectOwners(ids, { projectProfiles: new Map(), currentUserId: null, ensure });
      return null;
    }
    const root = createRoot(document.createElement("div"));
    roots.push(root);
    await act(async () => root.render(<Owners />));
    ids = ["p1", "p2"]; // a new list with the same ids
    await act(async () => root.render(<Owners />));
    expect(ensure.mock.calls).toEqual([["p1"], ["p2"]]);
    ids = ["p1", "p3"];
    await act(async () => root.render(<Owners />));
    expect(ensure.mock.calls.slice(2)).toEqual([["p1"], ["p3"]]);
  });
});
