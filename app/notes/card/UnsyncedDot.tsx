// The yellow dot of a note with changes not yet synced: at once for a note already dirty when the
// card mounts, after a second for one that becomes dirty, never in a local notebook.
import { useDelayedFlag } from "./useDelayedFlag";

export const unsyncedMarkDelayMs = 1000;

export function UnsyncedDot({ dirty, localOnly }: { dirty: boolean; localOnly: boolean }) {
  const shown = useDelayedFlag(dirty && !localOnly, unsyncedMarkDelayMs);
  return shown ? <span className="note-unsynced-dot" data-unsynced="" aria-hidden /> : null;
}
