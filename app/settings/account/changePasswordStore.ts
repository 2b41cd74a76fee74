// The change-password dialog's state: the three fields, the rotate switch, the error and whether
// the change is being saved. Made with the dialog and dropped with it.
import { HttpError } from "../../api/errors";
import { createStore } from "../../state/corvel";
import type { AccountActions } from "./accountActions";

export interface ChangePasswordState {
  current: string;
  next: string;
  confirm: string;
  rotate: boolean;
  /** A translation key, or "" for none. */
  error: string;
  saving: boolean;
}

export const minPasswordLength = 8;

export function createChangePasswordStore(actions: AccountActions) {
  const initial: ChangePasswordState = {
    current: "",
    next: "",
    confirm: "",
    rotate: false,
    error: "",
    saving: false,
  };
  return createStore(initial, ({ get, update }) => ({
    setField: {
      type: "sync",
      execute: (args: { field: "current" | "next" | "confirm"; value: string }) =>
        update(args.field, () => args.value),
    },
    setRotate: { type: "sync", execute: (rotate: boolean) => update("rotate", () => rotate) },
    /** Checks the length before the match; on success calls `onDone`. */
    save: {
      type: "sync",
      execute: (onDone: () => void) => {
        if (get("saving")) return;
        const next = get("next");
        if (next.length < minPasswordLength) return update("error", () => "auth.passwordTooShort");
        if (next !== get("confirm")) return update("error", () => "auth.passwordsDoNotMatch");
        update("error", () => "");
        update("saving", () => true);
        actions.submitPasswordChange(get("current"), next, get("rotate")).then(onDone, (err: unknown) => {
          update("saving", () => false);
          update("error", () =>
            err instanceof HttpError && err.status === 401
              ? "settings.security.incorrectCurrentPassword"
              : "settings.security.genericError",
          );
        });
      },
    },
  }));
}
