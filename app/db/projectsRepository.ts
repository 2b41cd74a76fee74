import type { ProjectRow } from "./rows";
import type { DbAdapter, SqlParam } from "./types";

export type ProjectSnapshot = ReadonlyMap<string, ProjectRow>;

/** The columns a new project row is given; `import_id` may be left out (stored as NULL). */
export type ProjectInsert = Pick<
  ProjectRow,
  "id" | "name" | "color" | "sort_order" | "encryption_key" | "meta_note_id" | "created_at" | "updated_at"
> & { import_id?: string | null };

/** An upsert keeps an existing row's place: new rows start at `sort_order` 0. */
export type ProjectUpsert = Omit<ProjectInsert, "sort_order">;

/** A field is written when it is not undefined; null counts (null `archived_at` unarchives). */
export interface ProjectMetaUpdate {
  name?: string;
  color?: string;
  import_id?: string | null;
  archived_at?: number | null;
}

const INSERT =
  "INSERT INTO projects (id, name, color, sort_order, encryption_key, meta_note_id, import_id, created_at, " +
  "updated_at, dirty) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1)";

const UPSERT =
  "INSERT INTO projects (id, name, color, sort_order, encryption_key, meta_note_id, import_id, created_at, " +
  "updated_at, dirty) VALUES (?, ?, ?, 0, ?, ?, ?, ?, ?, 1) ON CONFLICT(id) DO UPDATE SET name = excluded.name, " +
  "color = excluded.color, encryption_key = excluded.encryption_key, " +
  "meta_note_id = COALESCE(excluded.meta_note_id, projects.meta_note_id), " +
  "import_id = COALESCE(excluded.import_id, projects.import_id), updated_at = excluded.updated_at, " +
  "deleted_locally = 0, dirty = 1";

// What `updateMeta` writes for each field, in this order.
const META_SETS: readonly (readonly [keyof ProjectMetaUpdate, string])[] = [
  ["name", "name = ?"],
  ["color", "color = ?"],
  ["import_id", "import_id = COALESCE(import_id, ?)"],
  ["archived_at", "archived_at = ?"],
];

// Snapshots whose select has succeeded. Only these are handed between a repository and its
// transaction children: a pending one may be a select queued behind the very transaction that
// would wait for it.
const loadedSnapshots = new WeakSet<Promise<ProjectSnapshot>>();

function loadedOrNull(snapshot: Promise<ProjectSnapshot> | null): Promise<ProjectSnapshot> | null {
  return snapshot && loadedSnapshots.has(snapshot) ? snapshot : null;
}

/**
 * The projects of the database. Every read but `isOnServer` is served from one snapshot of the
 * whole table, loaded once and dropped by every write. A transaction gets a child repository
 * with a snapshot of its own, which this one adopts when the transaction commits.
 */
export class ProjectsRepository {
  private snapshot: Promise<ProjectSnapshot> | null = null;
  private readonly txChildren = new WeakMap<DbAdapter, ProjectsRepository>();

  constructor(readonly db: DbAdapter) {}

  /**
   * The child for `tx` (one per transaction). It starts from this repository's loaded snapshot
   * (a load still under way is not shared: it may wait behind this transaction), sees its own
   * writes, and hands its snapshot back on commit; after a rollback nothing is adopted.
   */
  withTx(tx: DbAdapter): ProjectsRepository {
    if (tx === this.db) return this;
    const known = this.txChildren.get(tx);
    if (known) return known;
    const child = new ProjectsRepository(tx);
    child.snapshot = loadedOrNull(this.snapshot);
    this.txChildren.set(tx, child);
    tx.onCommit(() => {
      this.snapshot = loadedOrNull(child.snapshot);
    });
    return child;
  }

  /** The current snapshot; concurrent readers share one select, and a failed one is retried. */
  load(): Promise<ProjectSnapshot> {
    if (this.snapshot) return this.snapshot;
    const loading = this.db.select<ProjectRow>("SELECT * FROM projects").then((rows) => {
      const map = new Map<string, ProjectRow>();
      for (const row of rows) map.set(row.id, row);
      return map as ProjectSnapshot;
    });
    this.snapshot = loading;
    loading.then(
      () => loadedSnapshots.add(loading),
      () => {
        if (this.snapshot === loading) this.snapshot = null;
      },
    );
    return loading;
  }

  invalidate(): void {
    this.snapshot = null;
  }

  // --- reads

  /** Live projects by `sort_order`, then `created_at`; ties keep the table's order. */
  async listAll(): Promise<ProjectRow[]> {
    const rows = [...(await this.load()).values()].filter((r) => r.deleted_locally === 0);
    return rows.sort((a, b) => a.sort_order - b.sort_order || a.created_at - b.created_at);
  }

  async getById(id: string): Promise<ProjectRow | undefined> {
    const row = (await this.load()).get(id);
    return row && row.deleted_locally === 0 ? row : undefined;
  }

  async getByIdIncludingDeleted(id: string): Promise<ProjectRow | undefined> {
    return (await this.load()).get(id);
  }

  async findIdByIdOrImportId(value: string): Promise<string | undefined> {
    for (const row of (await this.load()).values()) {
      if (row.deleted_locally === 0 && (row.id === value || row.import_id === value)) return row.id;
    }
    return undefined;
  }

  /** Rows waiting to be pushed, deleted ones included. */
  async getDirty(): Promise<ProjectRow[]> {
    return [...(await this.load()).values()].filter((r) => r.dirty === 1);
  }

  async isOnServer(id: string): Promise<boolean> {
    const rows = await this.db.select<{ server_pushed_at: number | null }>(
      "SELECT server_pushed_at FROM projects WHERE id = ?",
      [id],
    );
    return rows[0] !== undefined && rows[0].server_pushed_at !== null;
  }

  // --- writes (each drops the snapshot once its statement has succeeded)

  /** Binds the key set: call it on a bound repository. Fails when the id exists. */
  async insert(row: ProjectInsert): Promise<void> {
    await this.write(INSERT, [
      row.id,
      row.name,
      row.color,
      row.sort_order,
      row.encryption_key,
      row.meta_note_id,
      row.import_id ?? null,
      row.created_at,
      row.updated_at,
    ]);
  }

  /**
   * Inserts, or replaces name, colour, key set and `updated_at` of an existing project, keeping
   * its meta note id and import id when the new ones are null; always undeletes and marks dirty.
   * Binds the key set: call it on a bound repository.
   */
  async upsert(row: ProjectUpsert): Promise<void> {
    await this.write(UPSERT, [
      row.id,
      row.name,
      row.color,
      row.encryption_key,
      row.meta_note_id,
      row.import_id ?? null,
      row.created_at,
      row.updated_at,
    ]);
  }

  /** Writes the given fields and `updated_at`; an import id only fills an empty one. */
  async updateMeta(id: string, patch: ProjectMetaUpdate): Promise<void> {
    const sets: string[] = [];
    const values: SqlParam[] = [];
    for (const [field, set] of META_SETS) {
      const value = patch[field];
      if (value === undefined) continue;
      sets.push(set);
      values.push(value);
    }
    if (sets.length === 0) return;
    sets.push("updated_at = ?");
    values.push(Date.now(), id);
    await this.write(`UPDATE projects SET ${sets.join(", ")} WHERE id = ?`, values);
  }

  /** In a transaction of its own (the caller's, on a bound repository), as it binds bytes. */
  async updateEncryptionKey(id: string, keySet: Uint8Array): Promise<void> {
    await this.db.transaction(async (tx) => {
      await tx.execute("UPDATE projects SET encryption_key = ? WHERE id = ?", [keySet, id]);
    });
    this.invalidate();
  }

  async softDelete(id: string): Promise<void> {
    await this.write("UPDATE projects SET deleted_locally = 1, dirty = 1, updated_at = ? WHERE id = ?", [
      Date.now(),
      id,
    ]);
  }

  async restore(id: string): Promise<void> {
    await this.write("UPDATE projects SET deleted_locally = 0, dirty = 0, updated_at = ? WHERE id = ?", [
      Date.now(),
      id,
    ]);
  }

  async markClean(id: string): Promise<void> {
    await this.write("UPDATE projects SET dirty = 0 WHERE id = ?", [id]);
  }

  /** Created on the server: clean, unless it was deleted meanwhile and that must be pushed next. */
  async markCreated(id: string): Promise<void> {
    await this.write("UPDATE projects SET server_pushed_at = ?, dirty = deleted_locally WHERE id = ?", [
      Date.now(),
      id,
    ]);
  }

  async markPushed(id: string): Promise<void> {
    await this.write("UPDATE projects SET server_pushed_at = ? WHERE id = ?", [Date.now(), id]);
  }

  private async write(sql: string, params: SqlParam[]): Promise<void> {
    await this.db.execute(sql, params);
    this.invalidate();
  }
}
