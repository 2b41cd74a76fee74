import { describe, expect, it } from "vitest";

import { projectPalette } from "./projectPalette";
import { orderProjects, splitProjects } from "./projectOrdering";

const p = (id: string, sort_order: number, created_at: number, archived_at: number | null = null) => ({
  id,
  sort_order,
  created_at,
  archived_at,
});
const all = [p("a", 1, 10), p("b", 0, 30), p("c", 0, 20), p("d", 0, 5, 100), p("e", 0, 6, 200)];

describe("orderProjects and splitProjects", () => {
  it.each<[string, string[], string[], string[]]>([
    ["no order: by sort_order, then created_at", [], ["c", "b", "a"], ["e", "d"]],
    ["the order first, the rest after", ["a", "b"], ["a", "b", "c"], ["e", "d"]],
    ["unknown, repeated and archived ids are skipped", ["x", "b", "b", "d"], ["b", "c", "a"], ["e", "d"]],
  ])("%s", (_, order, active, archived) => {
    const split = splitProjects(all, order);
    expect([split.active.map((x) => x.id), split.archived.map((x) => x.id)]).toEqual([active, archived]);
  });

  it("gives nothing for no projects, whatever the order", () => {
    expect(orderProjects([], ["a"])).toEqual([]);
  });

  it("has the 17 colours, blue the default among them", () => {
    expect(projectPalette.map((c) => c.name)).toHaveLength(17);
    expect(projectPalette[9]).toEqual({ name: "blue", value: "#3b82f6" });
  });
});
