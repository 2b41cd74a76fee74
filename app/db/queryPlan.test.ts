import { afterEach, describe, expect, it } from "vitest";
import { closeDatabase, openDatabase } from "./database";
import { dbHostForFile } from "./testHost";
import { accountQueryPlanRunner, registerQueryPlanRunner, runQueryPlan } from "./queryPlan";

const { freshFile, sent } = dbHostForFile();

afterEach(async () => {
  registerQueryPlanRunner(undefined);
  await closeDatabase();
});

describe("query plans", () => {
  it("answers the fixed text while no database has a runner", async () => {
    await expect(runQueryPlan("SELECT 1")).rejects.toThrow("Query plan runner not registered");
    registerQueryPlanRunner(async () => ["x"]);
    registerQueryPlanRunner(undefined);
    await expect(runQueryPlan("SELECT 1")).rejects.toThrow("Query plan runner not registered");
  });

  it("explains a statement of the account database with a null for every marker", async () => {
    registerQueryPlanRunner(accountQueryPlanRunner(await openDatabase(freshFile())));
    sent.length = 0;
    const byKey = await runQueryPlan("SELECT * FROM notes WHERE id = ? AND owner_user_id = ?");
    expect(byKey.join("\n")).toMatch(/^SEARCH notes USING INDEX \S+ \(id=\?\)$/);
    expect(sent.map((s) => s.args.values)).toEqual([[null, null]]);
    expect(await runQueryPlan("SELECT plaintext FROM notes")).toEqual([expect.stringMatching(/^SCAN notes/)]);
  });

  it("fails with the database's own message when the statement cannot be explained", async () => {
    registerQueryPlanRunner(accountQueryPlanRunner(await openDatabase(freshFile())));
    await expect(runQueryPlan("SELECT * FROM no_such_table")).rejects.toThrow("no such table: no_such_table");
  });
});
