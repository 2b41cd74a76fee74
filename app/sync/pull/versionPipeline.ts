// Batches of plain-note versions, one after another: a batch is opened (its versions decrypted,
// and merged ahead when its notes look new here) as soon as it is handed in, while the batch
// before it may still be writing; its transaction starts only once that one has committed, and
// never after one that failed. The batches handed in while one was written go together in the
// next transaction, so that a writer that falls behind the pages commits less often, not later.
import type { NoteEntry } from "../../api/api-types";
import type { SyncContext } from "../types";
import { MergeAhead, type MergedAhead } from "./mergeAhead";
import { openVersions, type ApplyKeys, type OpenedVersion } from "./openVersion";
import { writeVersions, type Alongside, type VersionOutcome } from "./writeVersions";

/** At most this many versions go in one transaction (a page is 100). */
const MAX_VERSIONS_PER_WRITE = 1000;

interface Handed {
  size: number;
  opened: Promise<{ versions: OpenedVersion[]; ahead: MergedAhead }>;
  alongside?: Alongside;
}

export class VersionPipeline {
  private writing: Promise<void> = Promise.resolve();
  private readonly waiting: Handed[] = [];
  private readonly ahead = new MergeAhead();
  /** A batch's transaction is running: a merge made ahead now runs beside it, not before it. */
  private inWrite = false;

  constructor(
    private readonly ctx: SyncContext,
    private readonly keys: ApplyKeys,
    /** Called with each batch's outcomes once it has committed, in the order handed in. */
    private readonly onWritten: (outcomes: readonly VersionOutcome[]) => void,
  ) {}

  submit(entries: readonly NoteEntry[], alongside?: Alongside): void {
    // With no batch being written, a merge ahead would only come first, and twice for a note
    // held here (an edit from another device, as a nudge brings it).
    const opened = openVersions(this.ctx, entries, this.keys).then((versions) => ({
      versions,
      ahead: this.ahead.prepare(this.inWrite ? versions : []),
    }));
    // Its failure is seen when the write waits for it (or never, after an earlier failure).
    opened.catch(() => undefined);
    this.waiting.push({ size: entries.length, opened, alongside });
    this.writing = this.writing.then(() => this.writeWaiting());
    // A failure may come while nobody waits yet; `flush` hands it on.
    this.writing.catch(() => undefined);
  }

  /** Waits for every batch handed in; rejects with the first failure. */
  flush(): Promise<void> {
    return this.writing;
  }

  /** Waits for the batches under way, whatever becomes of them. */
  async settle(): Promise<void> {
    await this.writing.catch(() => undefined);
  }

  /**
   * Writes the batches waiting (as many as fit) in one transaction. Each `submit` queues one
   * call; a call that finds nothing left, its batch taken by the call before, does nothing.
   */
  private async writeWaiting(): Promise<void> {
    const taken: Handed[] = [];
    let size = 0;
    while (
      this.waiting.length > 0 &&
      (taken.length === 0 || size + this.waiting[0]!.size <= MAX_VERSIONS_PER_WRITE)
    ) {
      const next = this.waiting.shift()!;
      taken.push(next);
      size += next.size;
    }
    if (taken.length === 0) return;
    // A batch that cannot be opened ends the pull: the batches before it are written first, and
    // it is thrown by the next call (queued by a later `submit`, its own at the latest).
    const settled = await Promise.allSettled(taken.map((t) => t.opened));
    const failedAt = settled.findIndex((s) => s.status === "rejected");
    if (failedAt >= 0) {
      this.waiting.unshift(...taken.splice(failedAt));
      if (failedAt === 0) throw (settled[0] as PromiseRejectedResult).reason;
    }
    const opened = settled
      .slice(0, taken.length)
      .map((s) => (s as PromiseFulfilledResult<Awaited<Handed["opened"]>>).value);
    const sizes = opened.map((o) => o.versions.length);
    const slices = <T>(all: readonly T[]): T[][] => {
      let at = 0;
      return sizes.map((n) => all.slice(at, (at += n)));
    };
    const alongsides = taken.map((t) => t.alongside);
    const alongside: Alongside | undefined = alongsides.some((a) => a !== undefined)
      ? async (tx, outcomes) => {
          const parts = slices(outcomes);
          for (const [i, a] of alongsides.entries()) await a?.(tx, parts[i]!);
        }
      : undefined;
    this.inWrite = true;
    const outcomes = await writeVersions(
      this.ctx,
      opened.flatMap((o) => o.versions),
      alongside,
      opened.length === 1 ? opened[0]!.ahead : this.ahead.join(opened.map((o) => o.ahead)),
    ).finally(() => (this.inWrite = false));
    for (const part of slices(outcomes)) this.onWritten(part);
  }
}
