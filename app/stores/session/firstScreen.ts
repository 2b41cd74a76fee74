// The window's first screen. What a session starts that the first screen does not show (the
// re-evaluation of parked data, reminder scheduling, the sync engine) waits until the page's boot
// reports that screen drawn, so that its reads do not queue before the feed's in the one database
// queue. Only the boot holds the gate; where no window draws (the harness, a test) and once the
// first screen is up, nothing waits.
let release: (() => void) | undefined;
let shown: Promise<void> = Promise.resolve();

/** Called by the boot before it opens the account. */
export function holdUntilFirstScreen(): void {
  if (release) return;
  shown = new Promise((resolve) => (release = resolve));
}

/** Called by the boot once the first screen has been drawn (or could not be). */
export function firstScreenShown(): void {
  release?.();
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
