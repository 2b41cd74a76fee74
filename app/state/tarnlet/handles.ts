// Every definition the library hands out is a small public record (a handle) whose real
// definition is kept here, out of reach of application code.

export type HandleKind = "table" | "query" | "op" | "effect" | "feature";

const definitions = new WeakMap<object, { kind: HandleKind; def: unknown }>();

export function makeHandle<H extends object>(handle: H, kind: HandleKind, def: unknown): H {
  definitions.set(handle, { kind, def });
  return handle;
}

/** `what` names what the caller expected; it goes into the error text as it stands. */
export function fetchDefinition<D>(value: unknown, kind: HandleKind, what: string = kind): D {
  const entry = typeof value === "object" && value !== null ? definitions.get(value) : undefined;
  // A handle of another kind is refused as well: its definition would not fit.
  if (entry === undefined || entry.kind !== kind) throw new TypeError(`tarnlet: expected a ${what}.`);
  return entry.def as D;
}

export function isThenable(value: unknown): value is PromiseLike<unknown> {
  return (
    (typeof value === "object" || typeof value === "function") &&
    value !== null &&
    typeof (value as { then?: unknown }).then === "function"
  );
}

/** Keeps a pending result's later failure from surfacing as an unhandled rejection. */
export function silence(value: PromiseLike<unknown>): void {
  try {
    value.then(undefined, () => undefined);
  } catch {
    // a broken thenable: nothing to silence
  }
}
