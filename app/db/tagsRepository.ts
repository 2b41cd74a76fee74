import type { TagCount } from "./tableRows";
import type { DbAdapter } from "./types";

const HEAD =
  "SELECT nt.tag AS tag, COUNT(*) AS count FROM note_tags nt JOIN notes n ON n.id = nt.note_id WHERE n.deleted_locally = 0";
const TAIL = "GROUP BY nt.tag ORDER BY count DESC, nt.tag ASC LIMIT ?";

/**
 * How many notes carry each tag, for the tag suggestions of the editor. Every note type counts,
 * archived notes too; soft-deleted ones do not. Tags that differ only in letter case are one.
 */
export class TagsRepository {
  constructor(readonly db: DbAdapter) {}

  withTx(tx: DbAdapter): TagsRepository {
    return tx === this.db ? this : new TagsRepository(tx);
  }

  /**
   * The most used tags first, equal counts by tag. `prefix` (the empty one included) is a LIKE
   * pattern: "%" and "_" in it are wildcards on purpose, and ASCII letters match in any case.
   */
  list({ prefix, limit }: { prefix?: string; limit: number }): Promise<TagCount[]> {
    if (prefix === undefined) return this.db.select<TagCount>(`${HEAD} ${TAIL}`, [limit]);
    return this.db.select<TagCount>(`${HEAD} AND nt.tag LIKE ? || '%' COLLATE NOCASE ${TAIL}`, [
      prefix,
      limit,
    ]);
  }

  async listForNote(noteId: string): Promise<string[]> {
    const rows = await this.db.select<{ tag: string }>(
      "SELECT tag FROM note_tags WHERE note_id = ? ORDER BY tag ASC",
      [noteId],
    );
    return rows.map((r) => r.tag);
  }
}
