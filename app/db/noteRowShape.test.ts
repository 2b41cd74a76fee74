import { afterAll, expect, it } from "vitest";

import { closeDatabase, openDatabase } from "./database";
import { feedRowShape, noteRowShape } from "./noteRowShape";
import { dbHostForFile } from "./testHost";

const { freshFile } = dbHostForFile();
afterAll(() => closeDatabase());

it("is the columns of notes (a feed's without the document) and the attachment count, each made in its place", async () => {
  const db = await openDatabase(freshFile());
  const table = (await db.select<{ name: string }>("SELECT name FROM pragma_table_info('notes')")).map(
    (c) => c.name,
  );
  expect(noteRowShape.columns).toEqual([...table, "attachment_count"]);
  expect(feedRowShape.columns).toEqual([...table.filter((c) => c !== "crdt_doc"), "attachment_count"]);
  for (const shape of [noteRowShape, feedRowShape]) {
    const values = shape.columns.map((_, i) => i);
    expect(Object.entries(shape.make(values))).toEqual(shape.columns.map((c, i) => [c, i]));
  }
});
