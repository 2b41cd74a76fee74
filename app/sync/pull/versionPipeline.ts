// Batches of plain-note versions, one after another: a batch is opened (its versions decrypted)
// as soon as it is handed in, while the batch before it may still be writing; its transaction
// starts only once that one has committed, and never after one that failed.
import type { NoteEntry } from "../../api/api-types";
import type { SyncContext } from "../types";
import { openVersions, type ApplyKeys } from "./openVersion";
import { writeVersions, type Alongside, type VersionOutcome } from "./writeVersions";

export class VersionPipeline {
  private writing: Promise<void> = Promise.resolve();

  constructor(
    private readonly ctx: SyncContext,
    private readonly keys: ApplyKeys,
    /** Called with each batch's outcomes once it has committed, in the order handed in. */
    private readonly onWritten: (outcomes: readonly VersionOutcome[]) => void,
  ) {}

  submit(entries: readonly NoteEntry[], alongside?: Alongside): void {
    const opened = openVersions(this.ctx, entries, this.keys);
    // Its failure is seen when the write waits for it (or never, after an earlier failure).
    opened.catch(() => undefined);
    this.writing = this.writing.then(async () => {
      this.onWritten(await writeVersions(this.ctx, await opened, alongside));
    });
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
}
