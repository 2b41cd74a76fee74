// A condition that a loaded machine (CI may have two cores) reaches late is still reached: waits
// without their own time limit get a generous one, while a hang still fails the test.
import { vi } from "vitest";

const waitFor = vi.waitFor.bind(vi);
const defaultTimeoutMs = 15_000;

vi.waitFor = ((callback, options) =>
  waitFor(
    callback,
    typeof options === "number" ? { timeout: options } : { timeout: defaultTimeoutMs, ...options },
  )) as typeof vi.waitFor;
