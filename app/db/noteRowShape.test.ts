import { afterAll, expect, it } from "vitest";

import { closeDatabase, openDatabase } from "./database";
import { noteRowShape } from "./noteRowShape";
import { dbHostForFile } from "./testHost";

const { freshFile } = dbHostForFile();
afterAll(() => closeDatabase());

it("is the columns of notes and the attachment count, each made in its place", async () => {
  const db = await openDatabase(freshFile());
  const table = await db.select<{ name: string }>("SELECT name FROM pragma_table_info('notes')");
  expect(noteRowShape.columns).toEqual([...table.map((c) => c.name), "attachment_count"]);
  const values = noteRowShape.columns.map((_, i) => i);
  expect(Object.entries(noteRowShape.make(values))).toEqual(noteRowShape.columns.map((c, i) => [c, i]));
});
