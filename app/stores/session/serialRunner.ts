// Runs async steps one after another: each starts once every step handed in before it has
// settled, whatever its outcome.
export type SerialRunner = <T>(step: () => Promise<T>) => Promise<T>;

export function createSerialRunner(): SerialRunner {
  let tail: Promise<unknown> = Promise.resolve();
  return <T>(step: () => Promise<T>): Promise<T> => {
    const run = tail.then(step);
    tail = run.catch(() => {});
    return run;
  };
}
