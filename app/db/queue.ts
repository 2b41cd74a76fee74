/**
 * A first-in-first-out queue of asynchronous work items: an item starts only
 * when the one before it has finished, whether that one succeeded or failed,
 * and its result or error goes to its own caller alone.
 */
export class SerialQueue {
  private tail: Promise<void> = Promise.resolve();

  run<T>(work: () => Promise<T>): Promise<T> {
    const result = this.tail.then(work);
    this.tail = result.then(
      () => undefined,
      () => undefined,
    );
    return result;
  }

  /** Resolves once every item queued so far, and any queued meanwhile, has finished. */
  async drain(): Promise<void> {
    let seen: Promise<void>;
    do {
      seen = this.tail;
      await seen;
    } while (seen !== this.tail);
  }
}
