import { afterEach, describe, expect, it, vi } from "vitest";
import { createAppApiClient } from "../../api";
import type { RequestLogEntry } from "../../api/dev-request-log";
import { closeDatabase, openDatabase } from "../../db/database";
import { withQueryTiming } from "../../db/queryTiming";
import { dbHostForFile } from "../../db/testHost";
import { devToolsStore, isDevToolsEnabled, recordRequest, requestLogStore } from "./devTools";

const { freshFile } = dbHostForFile();
const { setDevToolsEnabled, resetStats } = devToolsStore.operations;

afterEach(async () => {
  vi.restoreAllMocks();
  setDevToolsEnabled({ enabled: false });
  resetStats();
  requestLogStore.operations.clear();
  await closeDatabase();
});

const counts = () =>
  Object.fromEntries([...devToolsStore.get("stats").values()].map((s) => [s.sql, s.count]));

describe("query timings of the account database", () => {
  it("reads no clock and records nothing while off", async () => {
    const db = withQueryTiming(await openDatabase(freshFile()));
    const clock = vi.spyOn(performance, "now");
    await db.select("SELECT count(*) AS n FROM notes");
    await db.transaction((tx) => tx.execute("DELETE FROM drafts"));
    expect(clock).not.toHaveBeenCalled();
    expect(devToolsStore.get("stats").size).toBe(0);
  });

  it("times statements that fail and statements inside transactions, and keeps figures while off", async () => {
    const db = withQueryTiming(await openDatabase(freshFile()));
    setDevToolsEnabled({ enabled: true });
    expect(isDevToolsEnabled()).toBe(true);
    const failure = await db.select("SELECT nope FROM notes").catch((e: unknown) => e);
    expect(String(failure)).toMatch(/no such column: nope/);
    await db.transaction(async (tx) => {
      await tx.execute("DELETE FROM drafts");
      await tx.select("SELECT count(*) AS n FROM notes");
    });
    expect(counts()).toEqual({
      "SELECT nope FROM notes": 1,
      "DELETE FROM drafts": 1,
      "SELECT count(*) AS n FROM notes": 1,
    });
    expect(devToolsStore.get("stats").get("DELETE FROM drafts")?.kind).toBe("execute");

    setDevToolsEnabled({ enabled: false });
    await db.execute("DELETE FROM drafts");
    expect(counts()["DELETE FROM drafts"]).toBe(1);
    setDevToolsEnabled({ enabled: true });
    await db.execute("DELETE  FROM drafts");
    expect(counts()["DELETE FROM drafts"]).toBe(2);
    resetStats();
    expect(devToolsStore.get("stats").size).toBe(0);
  });
});

describe("request log", () => {
  const entry = (label: string): Omit<RequestLogEntry, "id"> => ({
    transport: "WS",
    label,
    status: "ok",
    durationMs: 1,
  });

  it("keeps the newest 200 while on, and ids go on after a clear", () => {
    recordRequest(entry("while off"));
    expect(requestLogStore.get("requests")).toEqual([]);
    setDevToolsEnabled({ enabled: true });
    for (let i = 1; i <= 201; i++) recordRequest(entry(`n${i}`));
    const requests = requestLogStore.get("requests");
    expect(requests).toHaveLength(200);
    expect([requests[0], requests[199]].map((r) => [r!.id, r!.label])).toEqual([
      [2, "n2"],
      [201, "n201"],
    ]);
    requestLogStore.operations.clear();
    recordRequest(entry("after clear"));
    expect(requestLogStore.get("requests").map((r) => [r.id, r.label])).toEqual([[202, "after clear"]]);
  });

  it("is the list the API client records into", async () => {
    setDevToolsEnabled({ enabled: true });
    const seen: RequestLogEntry[][] = [];
    requestLogStore.subscribe("requests", ({ data }) => seen.push([...data]));
    const api = "http://127.0.0.1:3000";
    const client = createAppApiClient(api);
    await expect(client.downloadFromPresignedUrl(`${api}/__test/status?code=502&html=1`)).rejects.toThrow(
      "Presigned download failed: 502",
    );
    await vi.waitFor(() => expect(seen).toHaveLength(1));
    expect(seen[0]).toEqual([
      expect.objectContaining({
        transport: "HTTP",
        label: "GET /__test/status?code=502&html=1",
        status: "err",
        statusCode: 502,
        responseBody: `${"<html><body>Server error</body></html>".length} bytes`,
      }),
    ]);
  });
});
