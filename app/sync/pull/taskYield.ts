// Long runs of page work (opening and merging a batch of note versions) hand the page's thread
// back now and then, so that what waits for it runs in between: the host's replies, which carry
// the next page's request and the open transaction forward, and the screens. Awaiting a settled
// promise would not do: microtasks run before any of those.

/** How long the page works before it lets the rest run. */
const SLICE_MS = 1;

/** A promise settled in a later task (not a microtask). */
export function nextTask(): Promise<void> {
  // Node (the tests) has setImmediate; the web view a channel, which unlike setTimeout is not
  // clamped to a few milliseconds once nested.
  if (typeof setImmediate === "function") return new Promise((resolve) => setImmediate(resolve));
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

/**
 * A pause for one run of work: a promise of a later task once the run has worked a slice since it
 * began or last paused, else nothing (a short run, one pulled note, never waits). The caller
 * awaits only a promise: awaiting nothing would still cost every item of the run a microtask.
 */
export function taskSlicer(): () => Promise<void> | undefined {
  let sliceStart = performance.now();
  return () => {
    if (performance.now() - sliceStart < SLICE_MS) return undefined;
    return nextTask().then(() => {
      sliceStart = performance.now();
    });
  };
}
