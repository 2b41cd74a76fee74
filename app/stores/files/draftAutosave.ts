// Autosave of unsent composer text and unsaved inline edits. A target ("compose" or a note id)
// holds at most one pending payload (the draft document's whole state as one update) and one
// timer; the payload is written once the target has been quiet for 350 ms, when the page turns
// hidden, or when the session is torn down. Draft state is page-wide: the session installs the
// open account's repository and flushes every draft before it goes.
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import type { DraftsRepository } from "../../db/draftsRepository";

export const draftQuietMs = 350;

const timers = new Map<string, ReturnType<typeof setTimeout>>();
const pending = new Map<string, Uint8Array>();
let repository: DraftsRepository | null = null;
let hiddenListenerInstalled = false;

/** The repository drafts are written to: the open account's, or null while none is open. */
export function setDraftsRepository(repo: DraftsRepository | null): void {
  repository = repo;
}

function currentRepository(): DraftsRepository {
  if (!repository) throw new Error("no account is open");
  return repository;
}

function stopTimer(target: string): void {
  const timer = timers.get(target);
  if (timer === undefined) return;
  clearTimeout(timer);
  timers.delete(target);
}

function installHiddenListener(): void {
  if (hiddenListenerInstalled || typeof document === "undefined") return;
  hiddenListenerInstalled = true;
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden") void flushAllDrafts();
  });
}

/** Keeps `payload` as the target's pending draft and writes it after 350 quiet milliseconds. */
export function scheduleDraftSave(target: string, payload: Uint8Array): void {
  installHiddenListener();
  pending.set(target, payload);
  stopTimer(target);
  timers.set(
    target,
    setTimeout(() => {
      timers.delete(target);
      void flushDraft(target);
    }, draftQuietMs),
  );
}

/** Writes the target's pending draft now. Never rejects: a failed write is logged. */
export function flushDraft(target: string): Promise<void> {
  stopTimer(target);
  const payload = pending.get(target);
  if (payload === undefined) return Promise.resolve();
  pending.delete(target);
  return (async () => {
    try {
      await currentRepository().set(target, payload);
    } catch (err) {
      void logger.error(`draft save failed (${target}): ${errorMessage(err)}`);
    }
  })();
}

/** Drops the target's pending draft and deletes the stored one. Never rejects. */
export async function clearDraft(target: string): Promise<void> {
  stopTimer(target);
  pending.delete(target);
  try {
    await currentRepository().clear(target);
  } catch (err) {
    void logger.error(`draft clear failed (${target}): ${errorMessage(err)}`);
  }
}

/** Writes every draft whose timer runs; resolves once those writes have settled. */
export async function flushAllDrafts(): Promise<void> {
  await Promise.all([...timers.keys()].map((target) => flushDraft(target)));
}

/** The stored draft of the target, or null. */
export async function readDraft(target: string): Promise<Uint8Array | null> {
  return currentRepository().get(target);
}
