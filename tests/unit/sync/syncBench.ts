// Helpers for tests of the real push and transfer steps on a bench device: its step context,
// dirty notes written through the repository, and attachment files kept in memory.
import { randomUUID } from "node:crypto";
import { seedNotes } from "../../../app/db/notesTestSupport";
import type { SyncContext } from "../../../app/sync/types";
import type { Device } from "./device";

export function contextOf(d: Device): SyncContext {
  return {
    deps: d.deps,
    lastSyncedClock: 0,
    pqKeyChecked: true,
    reconcileRequested: false,
    rekeyDeferredActive: false,
    rekeyHeldActive: false,
  };
}

/** A new dirty note of the device's user; answers its id. */
export async function dirtyNote(d: Device, projectId: string | null = null): Promise<string> {
  const id = randomUUID();
  await seedNotes(d.deps.notesRepo, [
    { id, created_at: Date.now(), owner_user_id: d.session.user_id, project_id: projectId, text: "hello" },
  ]);
  await d.deps.notesRepo.markDirty(id);
  return id;
}

/** Attachment files in memory in place of the device's folder. */
export function memoryFiles(d: Device): Map<string, Uint8Array> {
  const files = new Map<string, Uint8Array>();
  d.deps.readAttachment = async (id) => {
    const bytes = files.get(id);
    if (!bytes) throw new Error(`no file ${id}`);
    return bytes;
  };
  d.deps.writeAttachment = async (id, bytes) => void files.set(id, bytes);
  d.deps.deleteAttachment = async (id) => void files.delete(id);
  return files;
}

export interface LoggedRequest {
  server: string;
  method: string;
  url: string;
  headers: Record<string, string>;
}

export async function requestsContaining(api: string, text: string): Promise<LoggedRequest[]> {
  const res = await fetch(`${api}/__test/requests?contains=${encodeURIComponent(text)}`);
  return (await res.json()) as LoggedRequest[];
}
