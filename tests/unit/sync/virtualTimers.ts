// A clock the sync engine's timers run on in tests: nothing fires until the test says so, and
// each timer remembers the delay it was set with. API calls still reach the fake server for real.
import type { TimerSource } from "../../../app/sync/types";

export interface VirtualTimer {
  id: number;
  ms: number;
  at: number;
  fn: () => void;
}

export class VirtualTimers implements TimerSource {
  now = 0;
  private seq = 0;
  readonly pending = new Map<number, VirtualTimer>();

  setTimeout(fn: () => void, ms: number): unknown {
    const id = ++this.seq;
    this.pending.set(id, { id, ms, at: this.now + ms, fn });
    return id;
  }

  clearTimeout(handle: unknown): void {
    this.pending.delete(handle as number);
  }

  /** The timers still to fire, earliest first. */
  list(): VirtualTimer[] {
    return [...this.pending.values()].sort((a, b) => a.at - b.at || a.id - b.id);
  }

  /** Moves the clock to the earliest timer and fires it; answers its delay. */
  fireNext(): number {
    const next = this.list()[0];
    if (!next) throw new Error("no timer is pending");
    this.pending.delete(next.id);
    this.now = next.at;
    next.fn();
    return next.ms;
  }
}
