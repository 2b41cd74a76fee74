// Helpers for the pull tests: scripted pull replies of the fake server, local edits made as the
// notes store makes them (the row read and written in one transaction, marked dirty), and the
// live notes of a device.
import { randomUUID } from "node:crypto";
import * as Y from "yjs";
import { encodeWire, type WireValue } from "../../../app/api/wire";
import { patchNoteMeta, readNoteMeta } from "../../../app/docs/noteMeta";
import { patchUpdate } from "../../../app/docs/ydoc";
import { noteDoc } from "../../../app/db/notesTestSupport";
import type { NotesChange } from "../../../app/sync/appEvents";
import { mergeNotesChanges } from "../../../app/sync/changeTracker";
import { API } from "../flows/apiClient";
import type { Device } from "./device";
import type { User } from "./projectMembers";

/** The next pulls of the account answer these replies, one each. */
export async function scriptPulls(email: string, replies: WireValue[]): Promise<void> {
  const res = await fetch(`${API}/__test/pull-script?email=${encodeURIComponent(email)}`, {
    method: "POST",
    headers: { "Content-Type": "application/cbor" },
    body: new Blob([encodeWire({ replies }).slice()]),
  });
  if (!res.ok) throw new Error(`pull script failed: ${res.status} ${await res.text()}`);
}

/** Runs the pull step; answers all it changed: what it reported while it ran and what it answered. */
export async function pullChange(u: User): Promise<NotesChange> {
  const before = u.device.eventsNamed("notesChanged").length;
  const answered = await u.sync.pullRemote(u.ctx);
  const reported = u.device.eventsNamed("notesChanged").slice(before) as NotesChange[];
  return mergeNotesChanges([...reported, answered]);
}

/** New dirty notes, one for each text, written in one transaction; answers their ids. */
export async function newNotes(
  d: Device,
  texts: readonly string[],
  projectId: string | null = null,
): Promise<string[]> {
  return d.db.transaction(async (tx) => {
    const notes = d.deps.notesRepo.withTx(tx);
    const ids: string[] = [];
    for (const text of texts) {
      const id = randomUUID();
      const now = Date.now();
      await notes.saveContent(
        {
          id,
          owner_user_id: d.session.user_id,
          project_id: projectId,
          created_at: now,
          updated_at: now,
          crdt_doc: noteDoc({ text, meta: { timestamp: now } }),
        },
        { markDirty: true, stamp: false },
      );
      ids.push(id);
    }
    return ids;
  });
}

/** A new dirty note holding `text`; answers its id. */
export async function newNote(d: Device, text: string, projectId: string | null = null): Promise<string> {
  const [id] = await newNotes(d, [text], projectId);
  return id!;
}

/** Changes a live note's document in one write transaction and marks it dirty; false when gone. */
export async function changeNote(
  d: Device,
  id: string,
  change: (update: Uint8Array) => Uint8Array,
): Promise<boolean> {
  return d.db.transaction(async (tx) => {
    const notes = d.deps.notesRepo.withTx(tx);
    const row = await notes.getById(id);
    if (!row?.crdt_doc) return false;
    await notes.saveContent(
      { ...row, type: row.type, crdt_doc: change(row.crdt_doc) },
      { markDirty: true, stamp: false },
    );
    return true;
  });
}

/** Appends a paragraph holding `text`. */
export const appendText = (text: string) => (update: Uint8Array) =>
  patchUpdate(update, (doc) => {
    const fragment = doc.getXmlFragment("content");
    const paragraph = new Y.XmlElement("paragraph");
    paragraph.insert(0, [new Y.XmlText(text)]);
    fragment.insert(fragment.length, [paragraph]);
  });

export const flipTask = (update: Uint8Array) =>
  patchNoteMeta(update, { isTask: !readNoteMeta(update).isTask });

/** Sets the reminder time, or clears it with null. */
export const setReminder = (reminderAt: number | null) => (update: Uint8Array) =>
  patchNoteMeta(update, { reminderAt });

export interface LiveNote {
  text: string;
  task: number;
  reminder: number | null;
}

/** Live ordinary notes: id to plaintext, task flag and reminder time. */
export async function liveNotes(d: Device): Promise<Map<string, LiveNote>> {
  const rows = await d.db.select<{
    id: string;
    plaintext: string;
    is_task: number;
    reminder_at: number | null;
  }>("SELECT id, plaintext, is_task, reminder_at FROM notes WHERE deleted_locally = 0 AND type = 'note'");
  return new Map(rows.map((r) => [r.id, { text: r.plaintext, task: r.is_task, reminder: r.reminder_at }]));
}
