// The one promise chain on which every sync step of an engine runs: an item starts when the one
// before it has settled, however it ended, and its caller gets the item's own outcome.
export class WorkChain {
  private tail: Promise<unknown> = Promise.resolve();

  enqueue<T>(work: () => Promise<T>): Promise<T> {
    const result = this.tail.then(work);
    this.tail = result.then(
      () => undefined,
      () => undefined,
    );
    return result;
  }

  /** Resolves once the last queued item has settled and nothing was queued behind it meanwhile. */
  async idle(): Promise<void> {
    let seen: Promise<unknown>;
    do {
      seen = this.tail;
      await seen;
    } while (seen !== this.tail);
  }
}
