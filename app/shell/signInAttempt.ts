// The login screen's sign-in under way, its address and why the last one failed, kept outside the
// screen: opening an account shows the window's spinner in the screen's place, and the screen
// shown after it must still say that the sign-in runs, for which address, or why it failed.
import { useSyncExternalStore } from "react";
import { errorMessage } from "../api/errors";

export interface SignInAttempt {
  busy: boolean;
  error: string | null;
  /** The address of the sign-in under way or of the one that failed; empty otherwise. */
  email: string;
}

const idle: SignInAttempt = { busy: false, error: null, email: "" };
let current: SignInAttempt = idle;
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

/** Runs one sign-in for `email`; resolves whether it succeeded, its failure kept as the error shown. */
export async function runSignIn(action: () => Promise<void>, email = ""): Promise<boolean> {
  set({ busy: true, error: null, email });
  try {
    await action();
    set(idle);
    return true;
  } catch (e) {
    set({ busy: false, error: errorMessage(e), email });
    return false;
  }
}

/** The user left the login screen for another one: a failure shown there is not shown again. */
export function leaveSignIn(): void {
  if (!current.busy) set(idle);
}

export function useSignInAttempt(): SignInAttempt {
  return useSyncExternalStore(subscribe, snapshot, snapshot);
}
