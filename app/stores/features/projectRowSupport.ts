// Test and fixture support: a project row as the database lists it, with a name and defaults for
// the rest. Not part of the product.
import type { ProjectRow } from "../../db/rows";

export function projectRow(id: string, name: string): ProjectRow {
  return {
    id,
    name,
    color: "#3b82f6",
    sort_order: 0,
    encryption_key: new Uint8Array(32),
    created_at: 1,
    updated_at: 1,
    dirty: 0,
    deleted_locally: 0,
    server_pushed_at: 1,
    meta_note_id: null,
    bootstrap_since: null,
    import_id: null,
    archived_at: null,
  };
}
