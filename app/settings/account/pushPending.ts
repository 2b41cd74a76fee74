// The sync engine's push as the settings screen asks for it.
import { account } from "../../stores/session/sessionState";

/** Pushes everything pending and waits; without an engine, or when the push fails, it just ends. */
export async function requestPushAndWait(): Promise<void> {
  await account.syncEngine?.pushPending().catch(() => {});
}
