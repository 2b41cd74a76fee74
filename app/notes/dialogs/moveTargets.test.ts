import { describe, expect, it } from "vitest";
import { projectRow } from "../../stores/features/projectRowSupport";
import type { Project } from "../../stores/features/projectsTables";
import { moveTargets } from "./moveTargets";

const project = (id: string, archived = false): Project => ({
  ...projectRow(id, id.toUpperCase()),
  archived_at: archived ? 5 : null,
  status: "saved",
});
const projects = [project("a"), project("b"), project("old", true), project("c")];
const order = ["c", "a", "b"];

describe("move targets", () => {
  it.each([
    ["a personal note: the active projects in the user's order", null, ["c", "a", "b"]],
    ["a project note: Personal, then the other active ones", "a", [null, "c", "b"]],
    ["a note of an archived project: Personal and every active one", "old", [null, "c", "a", "b"]],
  ])("%s", (_name, projectId, targets) => {
    expect(moveTargets(projectId, projects, order).map((t) => t.projectId)).toEqual(targets);
  });

  it("offers nothing to a personal note without other projects", () => {
    expect(moveTargets(null, [project("old", true)], [])).toEqual([]);
  });
});
