// A whole-row read of `notes` (NoteRow) as the host's rows decoder makes it: every feed page, first
// window and search result is one, and rows of a shape are made by one object literal each.
import type { RowShape } from "../host/rowsCodec";
import type { NoteRow } from "./rows";

export const noteRowShape: RowShape = {
  // The table's columns in table order, then the count the reads add.
  columns: [
    "id",
    "owner_user_id",
    "project_id",
    "created_at",
    "updated_at",
    "crdt_doc",
    "plaintext",
    "deleted_locally",
    "is_task",
    "is_done",
    "type",
    "html",
    "archived",
    "import_id",
    "reminder_at",
    "server_clock",
    "dirty",
    "dirty_at",
    "attachment_count",
  ],
  make: (v) =>
    ({
      id: v[0],
      owner_user_id: v[1],
      project_id: v[2],
      created_at: v[3],
      updated_at: v[4],
      crdt_doc: v[5],
      plaintext: v[6],
      deleted_locally: v[7],
      is_task: v[8],
      is_done: v[9],
      type: v[10],
      html: v[11],
      archived: v[12],
      import_id: v[13],
      reminder_at: v[14],
      server_clock: v[15],
      dirty: v[16],
      dirty_at: v[17],
      attachment_count: v[18],
    }) satisfies Record<keyof NoteRow, unknown>,
};
