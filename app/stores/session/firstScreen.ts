// The window's first screen. What a session starts that the first screen does not show (the
// re-evaluation of parked data, reminder scheduling, the sync engine), and what the screen makes
// only once it is up (the composer's editor), waits until the page's boot reports that screen
// drawn, so that its reads do not queue before the feed's in the one database queue and its work
// does not hold back the first frames. Only the boot holds the gate; where no window draws (the
// harness, a test) and once the first screen is up, nothing waits.
let release: (() => void) | undefined;
let shown: Promise<void> = Promise.resolve();
let pending = false;

/** Called by the boot before it opens the account (and by tests, again once it was released). */
export function holdUntilFirstScreen(): void {
  if (pending) return;
  pending = true;
  shown = new Promise((resolve) => (release = resolve));
}

/** Called by the boot once the first screen has been drawn (or could not be). */
export function firstScreenShown(): void {
  pending = false;
  release?.();
}

/** Whether the boot still waits for its first screen to be drawn. */
export function firstScreenPending(): boolean {
  return pending;
}

/** Settles once the first screen is up; at once when nothing holds it. */
export function afterFirstScreen(): Promise<void> {
  return shown;
}

/** Reports the first screen shown once `frames` more frames have been painted. */
export function firstScreenShownAfter(frames: number): void {
  if (!release) return;
  if (typeof requestAnimationFrame !== "function") return firstScreenShown();
  const step = (left: number): void => {
    requestAnimationFrame(() => (left > 1 ? step(left - 1) : setTimeout(firstScreenShown, 0)));
  };
  step(frames);
}
