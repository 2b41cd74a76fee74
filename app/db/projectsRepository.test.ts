import { afterEach, describe, expect, it, vi } from "vitest";

import { closeDatabase, openDatabase } from "./database";
import { ProjectsRepository, type ProjectInsert } from "./projectsRepository";
import { dbHostForFile } from "./testHost";

const { sent, freshFile } = dbHostForFile();
afterEach(async () => {
  vi.restoreAllMocks();
  await closeDatabase();
});

const key = (n: number) => Uint8Array.from([n, n, n]);

const project = (id: string, extra: Partial<ProjectInsert> = {}): ProjectInsert => ({
  id,
  name: `name ${id}`,
  color: "#111111",
  sort_order: 0,
  encryption_key: key(1),
  meta_note_id: `meta-${id}`,
  created_at: 100,
  updated_at: 100,
  ...extra,
});

const snapshotSelects = () =>
  sent.filter((s) => s.cmd.endsWith("select") && s.args.query === "SELECT * FROM projects").length;

async function repoWith(rows: ProjectInsert[]): Promise<ProjectsRepository> {
  const db = await openDatabase(freshFile());
  const repo = new ProjectsRepository(db);
  await db.transaction(async (tx) => {
    for (const row of rows) await repo.withTx(tx).insert(row);
  });
  sent.length = 0;
  return repo;
}

describe("snapshot", () => {
  it("concurrent readers share one select; reads after it run no statement", async () => {
    const repo = await repoWith([project("a")]);
    const [x, y] = await Promise.all([repo.listAll(), repo.listAll()]);
    expect(x).toEqual(y);
    await repo.getById("a");
    await repo.getDirty();
    await repo.findIdByIdOrImportId("a");
    expect(sent.length).toBe(1);
    expect(snapshotSelects()).toBe(1);
    // a write drops it
    await repo.markClean("a");
    expect((await repo.getById("a"))!.dirty).toBe(0);
    expect(snapshotSelects()).toBe(2);
  });

  it("a failed load rejects its readers and is retried by the next read", async () => {
    const repo = await repoWith([project("a")]);
    const exec = (sql: string) => repo.db.execute(sql);
    await exec("ALTER TABLE projects RENAME TO projects_away");
    const readers = [repo.listAll(), repo.getById("a")];
    for (const r of readers) await expect(r).rejects.toThrow(/no such table/);
    await exec("ALTER TABLE projects_away RENAME TO projects");
    expect((await repo.listAll()).map((p) => p.id)).toEqual(["a"]);
    expect(snapshotSelects()).toBe(2);
  });
});

describe("reads", () => {
  it("orders live projects by sort_order then created_at, and hides deleted ones", async () => {
    const repo = await repoWith([
      project("late", { sort_order: 1, created_at: 5 }),
      project("b", { created_at: 20 }),
      project("a", { created_at: 10, import_id: "imp-a" }),
      project("del", { created_at: 1, import_id: "imp-del" }),
    ]);
    await repo.softDelete("del");
    expect((await repo.listAll()).map((p) => p.id)).toEqual(["a", "b", "late"]);
    expect(await repo.getById("del")).toBeUndefined();
    expect((await repo.getByIdIncludingDeleted("del"))!.deleted_locally).toBe(1);
    expect((await repo.getDirty()).map((p) => p.id).sort()).toEqual(["a", "b", "del", "late"]);
    expect(await repo.findIdByIdOrImportId("imp-a")).toBe("a");
    expect(await repo.findIdByIdOrImportId("imp-del")).toBeUndefined();
    expect((await repo.getById("a"))!.encryption_key).toEqual(key(1));
  });

  it("isOnServer reads the row itself", async () => {
    const repo = await repoWith([project("a"), project("b")]);
    await repo.markPushed("a");
    expect([await repo.isOnServer("a"), await repo.isOnServer("b"), await repo.isOnServer("x")]).toEqual([
      true,
      false,
      false,
    ]);
  });
});

describe("writes", () => {
  it("markCreated leaves a project deleted meanwhile dirty, makes a live one clean", async () => {
    const now = vi.spyOn(Date, "now").mockReturnValue(5000);
    const repo = await repoWith([project("live"), project("gone")]);
    await repo.softDelete("gone");
    await repo.markCreated("live");
    await repo.markCreated("gone");
    expect(await repo.getById("live")).toMatchObject({ dirty: 0, server_pushed_at: 5000 });
    expect(await repo.getByIdIncludingDeleted("gone")).toMatchObject({
      dirty: 1,
      deleted_locally: 1,
      server_pushed_at: 5000,
      updated_at: 5000,
    });
    now.mockReturnValue(6000);
    await repo.restore("gone");
    expect(await repo.getById("gone")).toMatchObject({ dirty: 0, deleted_locally: 0, updated_at: 6000 });
  });

  it("upsert of a deleted project undeletes it and keeps what the new row leaves open", async () => {
    const repo = await repoWith([project("a", { sort_order: 7, import_id: "imp" })]);
    await repo.markCreated("a");
    await repo.softDelete("a");
    const pushedAt = (await repo.getByIdIncludingDeleted("a"))!.server_pushed_at;
    await repo.db.transaction((tx) =>
      repo.withTx(tx).upsert({
        id: "a",
        name: "Loading...",
        color: "#3b82f6",
        encryption_key: key(2),
        meta_note_id: null,
        created_at: 999,
        updated_at: 1000,
      }),
    );
    expect(await repo.getById("a")).toMatchObject({
      name: "Loading...",
      color: "#3b82f6",
      encryption_key: key(2),
      meta_note_id: "meta-a",
      import_id: "imp",
      sort_order: 7,
      created_at: 100,
      updated_at: 1000,
      server_pushed_at: pushedAt,
      deleted_locally: 0,
      dirty: 1,
    });
  });

  it("updateMeta writes only the given fields; an import id only fills an empty one", async () => {
    vi.spyOn(Date, "now").mockReturnValue(7000);
    const repo = await repoWith([project("a", { import_id: "first" })]);
    await repo.updateMeta("a", { archived_at: 50 });
    await repo.getById("a");
    sent.length = 0;
    await repo.updateMeta("a", {});
    expect(sent).toEqual([]);
    await repo.updateMeta("a", { name: "New", import_id: "second", archived_at: null });
    expect(await repo.getById("a")).toMatchObject({
      name: "New",
      color: "#111111",
      import_id: "first",
      archived_at: null,
      updated_at: 7000,
      dirty: 1,
    });
  });

  it("updateEncryptionKey runs in a transaction of its own", async () => {
    const repo = await repoWith([project("a")]);
    await repo.getById("a");
    await repo.updateEncryptionKey("a", key(9));
    expect((await repo.getById("a"))!.encryption_key).toEqual(key(9));
  });

  it("a failing write keeps the snapshot", async () => {
    const repo = await repoWith([project("a")]);
    await repo.listAll();
    await expect(repo.db.transaction((tx) => repo.withTx(tx).insert(project("a")))).rejects.toThrow();
    await repo.listAll();
    expect(snapshotSelects()).toBe(1);
  });
});

describe("transactions", () => {
  it("a child sees its own insert; the parent only after commit, never after rollback", async () => {
    const repo = await repoWith([project("a")]);
    await repo.listAll();
    const db = repo.db;

    await expect(
      db.transaction(async (tx) => {
        const child = repo.withTx(tx);
        expect(repo.withTx(tx)).toBe(child);
        await child.insert(project("rolled"));
        expect(await child.getById("rolled")).toBeDefined();
        throw new Error("roll back");
      }),
    ).rejects.toThrow("roll back");
    expect(await repo.getById("rolled")).toBeUndefined();

    await db.transaction(async (tx) => {
      const child = repo.withTx(tx);
      expect((await child.getById("a"))!.id).toBe("a");
      await child.insert(project("b"));
      expect(await child.getById("b")).toBeDefined();
      expect(await repo.getById("b")).toBeUndefined();
    });
    sent.length = 0;
    // the parent adopted the child's snapshot, read inside the transaction after its write
    expect((await repo.getById("b"))!.id).toBe("b");
    expect(sent).toEqual([]);
  });

  it("a load started while a transaction is open does not hold up that transaction's child", async () => {
    const repo = await repoWith([project("a")]);
    let outer: Promise<unknown> | undefined;
    await repo.db.transaction(async (tx) => {
      outer = repo.listAll(); // queued behind this transaction
      const child = repo.withTx(tx).listAll();
      // Were the child to wait for that load, neither would ever finish: give up (and roll back).
      const stuck = new Promise((resolve) => setTimeout(() => resolve("stuck"), 2000));
      expect(await Promise.race([child, stuck])).toEqual([expect.objectContaining({ id: "a" })]);
    });
    expect(await outer).toHaveLength(1);
  });

  it("a child that wrote last leaves the parent to reload after commit", async () => {
    const repo = await repoWith([project("a")]);
    await repo.listAll();
    await repo.db.transaction(async (tx) => {
      await repo.withTx(tx).markClean("a");
    });
    sent.length = 0;
    expect((await repo.getById("a"))!.dirty).toBe(0);
    expect(snapshotSelects()).toBe(1);
  });
});
