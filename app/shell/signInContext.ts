// What the sign-in screens call: the session flows of the page and its API client, handed down
// from the boot so that the screens run against any controller (the page's, a test's).
import { createContext, useContext } from "react";
import type { ApiClient } from "../api/client";
import type { LocalNotebookKeys, PendingRegistration } from "../crypto";

export interface SignInFlows {
  loginAccount(email: string, password: string): Promise<void>;
  createLocalNotebook(): Promise<void>;
  getLocalNotebookKeys(): Promise<LocalNotebookKeys | null>;
  confirmRegistration(registration: PendingRegistration & { code: string }): Promise<void>;
  /** The page's API client, read at each use: the registration goes through it. */
  api(): ApiClient;
}

export const SignInContext = createContext<SignInFlows | null>(null);

export function useSignInFlows(): SignInFlows {
  const flows = useContext(SignInContext);
  if (!flows) throw new Error("useSignInFlows outside a SignInContext provider");
  return flows;
}
