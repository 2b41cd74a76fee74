// The reads of `notes` the page makes most, as the host's rows decoder makes them: a whole row
// (NoteRow: every note read by id) and a feed's row (FeedNoteRow: every feed page, first window,
// search result and row of a change the feeds are handed). Rows of a shape are made by one object
// literal each.
import type { RowShape } from "../host/rowsCodec";
import type { FeedNoteRow, NoteRow } from "./rows";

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

export const feedRowShape: RowShape = {
  // The whole row's columns but the document, in the same order.
  columns: noteRowShape.columns.filter((name) => name !== "crdt_doc"),
  make: (v) =>
    ({
      id: v[0],
      owner_user_id: v[1],
      project_id: v[2],
      created_at: v[3],
      updated_at: v[4],
      plaintext: v[5],
      deleted_locally: v[6],
      is_task: v[7],
      is_done: v[8],
      type: v[9],
      html: v[10],
      archived: v[11],
      import_id: v[12],
      reminder_at: v[13],
      server_clock: v[14],
      dirty: v[15],
      dirty_at: v[16],
      attachment_count: v[17],
    }) satisfies Record<keyof FeedNoteRow, unknown>,
};
