// The sign-up screen's state, kept outside the screen: a verify that opens the new account shows
// the window's spinner in the screen's place, and the screen shown after it must still be on the
// code step, with the failure when there is one. Any other new screen starts afresh.
import { useSyncExternalStore } from "react";
import type { PendingRegistration } from "../crypto";
import type { ShownText } from "../ui/shownText";

/** A raised message as it came, or a text key worded when drawn (it follows a language switch). */
type Text = ShownText | null;

export interface RegistrationState {
  email: string;
  password: string;
  confirmation: string;
  step: 1 | 2;
  pending: PendingRegistration | null;
  code: string;
  formError: Text;
  codeError: Text;
  info: Text;
  signingUp: boolean;
  verifying: boolean;
  resending: boolean;
}

const initial: RegistrationState = {
  email: "",
  password: "",
  confirmation: "",
  step: 1,
  pending: null,
  code: "",
  formError: null,
  codeError: null,
  info: null,
  signingUp: false,
  verifying: false,
  resending: false,
};

let current = initial;
// Set when a screen went away while its verify ran: the next screen carries on with its state.
let carried = false;
const listeners = new Set<() => void>();

export function patchRegistration(patch: Partial<RegistrationState>): void {
  current = { ...current, ...patch };
  for (const listener of listeners) listener();
}

/** Called once as a sign-up screen is created. */
export function enterRegistration(): void {
  if (carried) carried = false;
  else current = initial;
}

/** Called as a sign-up screen goes away. */
export function leaveRegistration(): void {
  carried = current.verifying;
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

const snapshot = (): RegistrationState => current;

export function useRegistrationState(): RegistrationState {
  return useSyncExternalStore(subscribe, snapshot, snapshot);
}
