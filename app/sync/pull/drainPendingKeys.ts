// Retrying the parked note versions once grants and rekeys of this pull are in: a generation
// adopted just now opens the notes waiting for it in the same pull. The plain notes go as one
// batch, their parked rows leaving in its transaction; when that batch cannot be written, each
// row is tried on its own, so that a row that cannot be stored keeps only itself back.
import type { NoteEntry } from "../../api/api-types";
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import { decodeWire } from "../../api/wire";
import type { PendingKeyRow } from "../../db";
import type { ChangeTracker } from "../changeTracker";
import { raise } from "../raise";
import type { SyncContext } from "../types";
import { applyOneVersion } from "./applyNoteEntry";
import { openVersions, type ApplyKeys } from "./openVersion";
import { noteDecryptFailedText, readable, UnreadableVersionError } from "./unreadable";
import { isPlainNoteVersion, writeVersions, type VersionOutcome } from "./writeVersions";

interface Parked {
  row: PendingKeyRow;
  entry: NoteEntry;
}

export async function drainPendingKeys(
  ctx: SyncContext,
  tracker: ChangeTracker,
  keys: ApplyKeys,
): Promise<void> {
  const plain: Parked[] = [];
  for (const row of await ctx.deps.pendingKeyRepo.listAll()) {
    let entry: NoteEntry;
    try {
      entry = await readable(() => decodeWire(row.entry) as unknown as NoteEntry);
    } catch (err) {
      await drop(ctx, row.note_id, err);
      continue;
    }
    if (isPlainNoteVersion(entry)) plain.push({ row, entry });
    else await drainOne(ctx, tracker, keys, { row, entry });
  }
  if (plain.length === 0) return;
  let outcomes: VersionOutcome[];
  try {
    const opened = await openVersions(
      ctx,
      plain.map((p) => p.entry),
      keys,
    );
    outcomes = await writeVersions(ctx, opened, (tx, written) =>
      ctx.deps.pendingKeyRepo
        .withTx(tx)
        .deleteMany(
          written.filter((o) => !("result" in o && o.result === "awaiting_key")).map((o) => o.entry.note_id),
        ),
    );
  } catch {
    for (const parked of plain) await drainOne(ctx, tracker, keys, parked);
    return;
  }
  for (const outcome of outcomes) {
    if ("unreadable" in outcome) report(ctx, outcome.entry.note_id, outcome.unreadable);
    else if (outcome.result !== "awaiting_key") tracker.recordCrdtResult(outcome.result, outcome.entry);
  }
}

async function drainOne(
  ctx: SyncContext,
  tracker: ChangeTracker,
  keys: ApplyKeys,
  parked: Parked,
): Promise<void> {
  const { row, entry } = parked;
  try {
    const result = await applyOneVersion(ctx, entry, keys);
    if (result === "awaiting_key") return;
    await ctx.deps.pendingKeyRepo.delete(row.note_id);
    tracker.recordCrdtResult(result, entry);
  } catch (err) {
    if (!(err instanceof UnreadableVersionError)) {
      // A storage failure: the version is still good, the next drain tries it again.
      logger.info(`sync.drainPendingKeys: keeping ${row.note_id}: ${errorMessage(err)}`);
      return;
    }
    await drop(ctx, row.note_id, err);
  }
}

function report(ctx: SyncContext, noteId: string, err: unknown): void {
  logger.info(`sync.drainPendingKeys: dropping ${noteId}: ${errorMessage(err)}`);
  raise(ctx.deps.events.syncError, noteDecryptFailedText(noteId));
}

async function drop(ctx: SyncContext, noteId: string, err: unknown): Promise<void> {
  report(ctx, noteId, err);
  await ctx.deps.pendingKeyRepo.delete(noteId);
}
