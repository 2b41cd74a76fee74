// The login screen's sign-in under way and why the last one failed, kept outside the screen:
// opening an account shows the window's spinner in the screen's place, and the screen shown
// after it must still say that the sign-in runs, or why it failed.
import { useSyncExternalStore } from "react";
import { errorMessage } from "../api/errors";

export interface SignInAttempt {
  busy: boolean;
  error: string | null;
}

let current: SignInAttempt = { busy: false, error: null };
const listeners = new Set<() => void>();

function set(next: SignInAttempt): void {
  current = next;
  for (const listener of listeners) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

const snapshot = (): SignInAttempt => current;

/** Runs one sign-in; resolves whether it succeeded, its failure kept as the error shown. */
export async function runSignIn(action: () => Promise<void>): Promise<boolean> {
  set({ busy: true, error: null });
  try {
    await action();
    set({ busy: false, error: null });
    return true;
  } catch (e) {
    set({ busy: false, error: errorMessage(e) });
    return false;
  }
}

export function useSignInAttempt(): SignInAttempt {
  return useSyncExternalStore(subscribe, snapshot, snapshot);
}
