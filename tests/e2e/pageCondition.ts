// Waiting for a condition a page script reads, in either engine.
import { waitFor } from "./app";
import type { Device } from "./instance";

/** Resolves with the script's answer once `ok` accepts it (a hang fails the wait). */
export function untilInPage<T>(
  device: Device,
  what: string,
  body: string,
  ok: (value: T) => boolean = (value) => Boolean(value),
): Promise<T> {
  return waitFor(what, async () => {
    const value = await device.inPage<T>(body);
    return ok(value) ? value : undefined;
  });
}
