import { expect, it } from "vitest";
import { migrations } from "./migrations";

it("embeds every migration file in ascending order, with no 032", () => {
  const ids = migrations.map((m) => m.id);
  const expected = [...Array.from({ length: 31 }, (_, i) => i + 1), 33, 34];
  expect(ids).toEqual(expected);
  expect(migrations[0]!.name).toBe("001_initial");
  expect(migrations.at(-1)!.name).toBe("034_leaving_project_notes");
  for (const m of migrations) expect(m.sql.trim().endsWith(";")).toBe(true);
});
