import { describe, expect, it } from "vitest";
import { BoundedMap } from "./boundedMap";

function recording(max?: number) {
  const evicted: Array<[string, number]> = [];
  const map = new BoundedMap<string, number>(max, (k, v) => evicted.push([k, v]));
  return { map, evicted };
}

describe("BoundedMap", () => {
  it("evicts the earliest inserted entry when a new key comes into a full map", () => {
    const { map, evicted } = recording(2);
    map.set("a", 1);
    map.set("b", 2);
    map.get("a"); // reading does not change the order
    map.set("a", 10); // present key: keeps its place, no eviction
    expect(evicted).toEqual([]);
    map.set("c", 3);
    expect(evicted).toEqual([["a", 10]]);
    expect([...map.values()]).toEqual([2, 3]);
    expect(map.size).toBe(2);
  });

  it("is unbounded without a maximum", () => {
    const { map, evicted } = recording();
    for (let i = 0; i < 1000; i++) map.set(`k${i}`, i);
    expect(map.size).toBe(1000);
    expect(evicted).toEqual([]);
  });

  it("reports deleted and cleared entries in order; absent keys do nothing", () => {
    const { map, evicted } = recording(5);
    map.set("a", 1);
    map.set("b", 2);
    map.set("c", 3);
    map.delete("zz");
    map.delete("b");
    expect(evicted).toEqual([["b", 2]]);
    map.clear();
    expect(evicted).toEqual([
      ["b", 2],
      ["a", 1],
      ["c", 3],
    ]);
    expect(map.size).toBe(0);
    expect(map.has("a")).toBe(false);
  });

  it("clones with the same maximum, callback and order, sharing values", () => {
    const { map, evicted } = recording(2);
    const shared = { n: 1 };
    const objects = new BoundedMap<string, { n: number }>(2);
    objects.set("x", shared);
    expect(objects.clone().get("x")).toBe(shared);

    map.set("a", 1);
    map.set("b", 2);
    const copy = map.clone();
    copy.set("c", 3);
    expect(evicted).toEqual([["a", 1]]);
    expect([...copy.values()]).toEqual([2, 3]);
    expect([...map.values()]).toEqual([1, 2]);
  });
});
