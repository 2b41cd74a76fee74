// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { logger } from "../../host/logger";
import { closeDatabase, openDatabase } from "../../db/database";
import { DraftsRepository } from "../../db/draftsRepository";
import { dbHostForFile } from "../../db/testHost";
import {
  clearDraft,
  flushAllDrafts,
  flushDraft,
  readDraft,
  scheduleDraftSave,
  setDraftsRepository,
} from "./draftAutosave";

const { sent, freshFile } = dbHostForFile();

/** The real repository, counting the writes it started and those that reached the database. */
class CountingDrafts extends DraftsRepository {
  writes: Promise<void>[] = [];
  written = 0;
  override set(target: string, payload: Uint8Array): Promise<void> {
    const write = super.set(target, payload).then(() => {
      this.written++;
    });
    this.writes.push(write);
    return write;
  }
}

let drafts: CountingDrafts;
beforeEach(async () => {
  drafts = new CountingDrafts(await openDatabase(freshFile()));
  setDraftsRepository(drafts);
  sent.length = 0; // opening ran the migrations
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
});
afterEach(async () => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  setDraftsRepository(null);
  await closeDatabase();
});

const bytes = (n: number) => new Uint8Array([n, n + 1]);

describe("draft autosave", () => {
  it("writes once, 350 ms after the last of three saves, with the last payload", async () => {
    scheduleDraftSave("compose", bytes(1));
    vi.advanceTimersByTime(100);
    scheduleDraftSave("compose", bytes(2));
    vi.advanceTimersByTime(100);
    scheduleDraftSave("compose", bytes(3));
    vi.advanceTimersByTime(349);
    expect(drafts.writes).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(drafts.writes).toHaveLength(1);
    await Promise.all(drafts.writes);
    expect(await readDraft("compose")).toEqual(bytes(3));
    vi.advanceTimersByTime(1000);
    expect(drafts.writes).toHaveLength(1);
  });

  it("clearing a pending draft writes nothing and deletes the stored one", async () => {
    await drafts.set("n1", bytes(1));
    drafts.writes = [];
    scheduleDraftSave("n1", bytes(2));
    await clearDraft("n1");
    vi.advanceTimersByTime(1000);
    await flushDraft("n1");
    expect(drafts.writes).toHaveLength(0);
    expect(await readDraft("n1")).toBeNull();
  });

  it("writes every pending draft at once when the page turns hidden", async () => {
    scheduleDraftSave("compose", bytes(1));
    scheduleDraftSave("n2", bytes(2));
    vi.spyOn(document, "visibilityState", "get").mockReturnValue("hidden");
    document.dispatchEvent(new Event("visibilitychange"));
    expect(drafts.writes).toHaveLength(2);
    await Promise.all(drafts.writes);
    expect([await readDraft("compose"), await readDraft("n2")]).toEqual([bytes(1), bytes(2)]);
  });

  it("flushAllDrafts settles once its writes are in the database", async () => {
    scheduleDraftSave("compose", bytes(1));
    scheduleDraftSave("n3", bytes(3));
    await flushAllDrafts();
    expect(drafts.written).toBe(2);
    expect(sent.filter((s) => s.cmd === "sql_transaction_commit")).toHaveLength(2);
    await flushAllDrafts(); // nothing left
    expect(drafts.writes).toHaveLength(2);
  });

  it("logs a failed write or delete and never fails the caller", async () => {
    const logged = vi.spyOn(logger, "error").mockImplementation(() => undefined);
    setDraftsRepository(null);
    scheduleDraftSave("n4", bytes(4));
    await expect(flushAllDrafts()).resolves.toBeUndefined();
    await expect(clearDraft("n4")).resolves.toBeUndefined();
    expect(logged.mock.calls).toEqual([
      ["draft save failed (n4): no account is open"],
      ["draft clear failed (n4): no account is open"],
    ]);
  });
});
