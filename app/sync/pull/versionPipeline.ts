// Batches of plain-note versions, one after another: a batch is opened (its versions decrypted,
// and merged ahead when its notes look new here) as soon as it is handed in, while the batch
// before it may still be writing; its transaction starts only once that one has ended. The
// batches handed in and opened while one was written go together in the next transaction, so
// that a writer that falls behind commits less often, not later. By default the first failure
// ends the pipeline (a pull stops there); `goOnAfterFailure` writes the batches of a failed
// transaction again one by one instead, and goes on (a reconcile's chunks do not depend on each
// other).
import type { NoteEntry } from "../../api/api-types";
import type { SyncContext } from "../types";
import { MergeAhead, type MergedAhead } from "./mergeAhead";
import { openVersions, type ApplyKeys, type OpenedVersion } from "./openVersion";
import { writeVersions, type Alongside, type VersionOutcome } from "./writeVersions";

/** At most this many versions go in one transaction (a pull page is 500, a reconcile chunk 100). */
const MAX_VERSIONS_PER_WRITE = 1000;

interface Opened {
  versions: readonly OpenedVersion[];
  ahead: MergedAhead;
}

interface Handed {
  size: number;
  opened: Promise<Opened>;
  /** Its versions are opened (its merges ahead may still be under way). */
  ready: boolean;
  alongside?: Alongside;
  written(outcomes: readonly VersionOutcome[]): void;
  failed(err: unknown): void;
}

export interface PipelineOptions {
  /**
   * A failed transaction does not end the pipeline: its batches are written again one by one,
   * each failing alone, and the batches after them go on.
   */
  goOnAfterFailure?: boolean;
  /**
   * Notes are merged ahead whenever they look new here, not only while a batch is being written:
   * for batches of notes this device is not expected to hold (a fresh device's reconcile).
   */
  mergeAheadAlways?: boolean;
}

export class VersionPipeline {
  private writing: Promise<void> = Promise.resolve();
  private readonly waiting: Handed[] = [];
  /** A batch's transaction is running: a merge made ahead now runs beside it, not before it. */
  private inWrite = false;
  private readonly ahead = new MergeAhead();

  constructor(
    private readonly ctx: SyncContext,
    private readonly keys: ApplyKeys,
    /** Called with each batch's outcomes once it has committed, in the order handed in. */
    private readonly onWritten: (outcomes: readonly VersionOutcome[]) => void,
    private readonly options: PipelineOptions = {},
  ) {}

  /** The opening of the last batch handed in to `submit`, settled or not. */
  private opening: Promise<unknown> = Promise.resolve();

  /**
   * Hands in a batch of entries to open and write; see `submitOpened`. Batches handed in here are
   * opened one after another, in order: opened side by side, the first would be ready (and its
   * write could start) only about when the last is.
   */
  submit(entries: readonly NoteEntry[], alongside?: Alongside): Promise<readonly VersionOutcome[]> {
    const opened = this.opening.then(() => openVersions(this.ctx, entries, this.keys));
    this.opening = opened.catch(() => undefined);
    return this.submitOpened(opened, entries.length, alongside);
  }

  /** Settles once every batch handed in to `submit` so far is opened (whether or not it could be). */
  opened(): Promise<unknown> {
    return this.opening;
  }

  /**
   * Hands in a batch of `size` versions being opened. Answers its outcomes once its transaction
   * has committed; rejects when it cannot be opened or written (or was never written, after an
   * earlier failure ended the pipeline). Nobody has to wait for it: `flush` sees the failures too.
   */
  submitOpened(
    versions: Promise<readonly OpenedVersion[]>,
    size: number,
    alongside?: Alongside,
  ): Promise<readonly VersionOutcome[]> {
    let written!: Handed["written"];
    let failed!: Handed["failed"];
    const outcome = new Promise<readonly VersionOutcome[]>((resolve, reject) => {
      written = resolve;
      failed = reject;
    });
    outcome.catch(() => undefined);
    // With no batch being written, a merge ahead would only come first, and twice for a note
    // held here (an edit from another device, as a nudge brings it).
    const opened = versions.then(async (v) => ({
      versions: v,
      ahead: await this.ahead.prepare(this.inWrite || this.options.mergeAheadAlways ? v : []),
    }));
    // Its failure is seen when the write waits for it (or never, after an earlier failure).
    opened.catch(() => undefined);
    const handed: Handed = { size, opened, ready: false, alongside, written, failed };
    const ready = () => (handed.ready = true);
    versions.then(ready, ready);
    this.waiting.push(handed);
    this.writing = this.writing.then(
      () => this.writeWaiting(),
      (err: unknown) => {
        // Ended by an earlier failure: what is handed in now is never written.
        for (const batch of this.waiting.splice(0)) batch.failed(err);
        throw err;
      },
    );
    // A failure may come while nobody waits yet; `flush` hands it on.
    this.writing.catch(() => undefined);
    return outcome;
  }

  /** Waits for every batch handed in; rejects with the failure that ended the pipeline. */
  flush(): Promise<void> {
    return this.writing;
  }

  /** Waits for the batches under way, whatever becomes of them. */
  async settle(): Promise<void> {
    await this.writing.catch(() => undefined);
  }

  /**
   * Writes the batches waiting (the first, and as many of those whose versions are opened after it
   * as fit) in one transaction. One still being decrypted is left for the next: waiting for it
   * would hold back the write of those before it. Each batch handed in queues one call; a call
   * that finds nothing left, its batch taken by the call before, does nothing.
   */
  private async writeWaiting(): Promise<void> {
    const taken: Handed[] = [];
    let size = 0;
    while (
      this.waiting.length > 0 &&
      (taken.length === 0 ||
        (this.waiting[0]!.ready && size + this.waiting[0]!.size <= MAX_VERSIONS_PER_WRITE))
    ) {
      const next = this.waiting.shift()!;
      taken.push(next);
      size += next.size;
    }
    if (taken.length === 0) return;
    // A batch that cannot be opened fails once the batches before it are written: it is taken up
    // by the next call (queued when it was handed in, at the latest).
    const settled = await Promise.allSettled(taken.map((t) => t.opened));
    const failedAt = settled.findIndex((s) => s.status === "rejected");
    if (failedAt === 0) {
      const reason = (settled[0] as PromiseRejectedResult).reason;
      taken[0]!.failed(reason);
      this.waiting.unshift(...taken.slice(1));
      if (this.options.goOnAfterFailure) return;
      throw reason;
    }
    if (failedAt > 0) this.waiting.unshift(...taken.splice(failedAt));
    const opened = settled.slice(0, taken.length).map((s) => (s as PromiseFulfilledResult<Opened>).value);
    let parts: VersionOutcome[][];
    try {
      parts = await this.write(taken, opened);
    } catch (err) {
      if (!this.options.goOnAfterFailure) {
        for (const batch of taken) batch.failed(err);
        throw err;
      }
      if (taken.length === 1) return taken[0]!.failed(err);
      for (const [i, batch] of taken.entries()) {
        const alone = await this.write([batch], [opened[i]!]).catch((e: unknown) => batch.failed(e));
        if (alone) this.handOut([batch], alone);
      }
      return;
    }
    this.handOut(taken, parts);
  }

  private handOut(taken: readonly Handed[], parts: readonly VersionOutcome[][]): void {
    for (const [i, part] of parts.entries()) {
      this.onWritten(part);
      taken[i]!.written(part);
    }
  }

  /** Writes the batches in one transaction; answers each one's outcomes. */
  private async write(taken: readonly Handed[], opened: readonly Opened[]): Promise<VersionOutcome[][]> {
    const sizes = opened.map((o) => o.versions.length);
    const slices = <T>(all: readonly T[]): T[][] => {
      let at = 0;
      return sizes.map((n) => all.slice(at, (at += n)));
    };
    const alongsides = taken.map((t) => t.alongside);
    const alongside: Alongside | undefined = alongsides.some((a) => a !== undefined)
      ? async (tx, outcomes) => {
          const parts = slices(outcomes);
          // Each batch's own writes touch only its own rows: they are sent side by side, so that
          // the transaction waits for one reply, not for one after another.
          await Promise.all(alongsides.map((a, i) => a?.(tx, parts[i]!)));
        }
      : undefined;
    this.inWrite = true;
    const outcomes = await writeVersions(
      this.ctx,
      opened.flatMap((o) => o.versions),
      alongside,
      opened.length === 1 ? opened[0]!.ahead : this.ahead.join(opened.map((o) => o.ahead)),
    ).finally(() => (this.inWrite = false));
    return slices(outcomes);
  }
}
