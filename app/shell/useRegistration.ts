// The steps of the sign-up screen: the form, the e-mailed code, the resend countdown. Its state
// is kept in `registrationState`; leaving the screen drops it, the pending registration with it.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { errorMessage } from "../api/errors";
import { registerWithPassword } from "../crypto";
import { useCountdown } from "../stores/page/useCountdown";
import { drawText, type ShownText } from "../ui/shownText";
import type { SignInFlows } from "./signInContext";
import {
  enterRegistration,
  leaveRegistration,
  patchRegistration,
  useRegistrationState,
} from "./registrationState";
import { thrownJsonText } from "./thrownText";

export const resendCooldownSeconds = 60;
export const minPasswordLength = 8;

/** The first failed check of the sign-up form's passwords, as a text key; equality comes first. */
export function passwordProblem(
  password: string,
  confirmation: string,
): "auth.passwordsDoNotMatch" | "auth.passwordTooShort" | null {
  if (password !== confirmation) return "auth.passwordsDoNotMatch";
  if (password.length < minPasswordLength) return "auth.passwordTooShort";
  return null;
}

export function useRegistration(flows: SignInFlows, localOnly: boolean) {
  useState(enterRegistration);
  useEffect(() => leaveRegistration, []);
  const state = useRegistrationState();
  const { email, password, confirmation, step, pending, code, formError, codeError, info } = state;
  const set = patchRegistration;
  const countdown = useCountdown(resendCooldownSeconds);
  const { t } = useTranslation();
  const drawn = (text: ShownText | null): string | null => (text === null ? null : drawText(t, text));

  async function signUp() {
    set({ formError: null });
    const problem = passwordProblem(password, confirmation);
    if (problem) {
      set({ formError: { key: problem } });
      return;
    }
    set({ signingUp: true });
    try {
      const local = localOnly ? await flows.getLocalNotebookKeys() : null;
      const registration = await registerWithPassword(flows.api(), { email, password, local });
      countdown.restart();
      set({ pending: registration, step: 2 });
    } catch (e) {
      set({ formError: { text: thrownJsonText(e) } });
    } finally {
      set({ signingUp: false });
    }
  }

  /** Resolves to where the window goes next, or null when the code was refused. */
  async function verify(): Promise<"/settings" | "/syncing" | null> {
    if (!pending) return null;
    set({ formError: null, codeError: null, verifying: true });
    try {
      await flows.confirmRegistration({ ...pending, code });
      return pending.userId !== undefined ? "/settings" : "/syncing";
    } catch (e) {
      set({ codeError: { text: errorMessage(e) } });
      return null;
    } finally {
      set({ verifying: false });
    }
  }

  async function resend() {
    if (!pending) return;
    set({ formError: null, codeError: null, info: null, resending: true });
    try {
      await flows.api().resendCode({ registration_id: pending.registrationId });
      countdown.restart();
      set({ info: { key: "auth.codeResent", values: { email: pending.email } } });
    } catch (e) {
      set({ codeError: { text: errorMessage(e) } });
    } finally {
      set({ resending: false });
    }
  }

  function back() {
    set({ step: 1, code: "", codeError: null, info: null });
  }

  return {
    form: {
      email,
      password,
      confirmation,
      setEmail: (value: string) => set({ email: value }),
      setPassword: (value: string) => set({ password: value }),
      setConfirmation: (value: string) => set({ confirmation: value }),
    },
    step,
    code,
    setCode: (value: string) => set({ code: value }),
    sentTo: pending?.email ?? email,
    // Worded here, on every drawing: a switch of the language words them anew.
    formError: drawn(formError),
    codeError: drawn(codeError),
    info: drawn(info),
    signingUp: state.signingUp,
    verifying: state.verifying,
    resending: state.resending,
    secondsLeft: countdown.secondsLeft,
    signUp,
    verify,
    resend,
    back,
  };
}

export type Registration = ReturnType<typeof useRegistration>;
