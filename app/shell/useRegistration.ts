// The state and steps of the sign-up screen: the form, the e-mailed code, the resend countdown.
// The pending registration lives here only, so leaving the screen drops it.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { errorMessage } from "../api/errors";
import { registerWithPassword, type PendingRegistration } from "../crypto";
import { useCountdown } from "../stores/useCountdown";
import type { SignInFlows } from "./signInContext";
import { thrownJsonText } from "./thrownText";

export const resendCooldownSeconds = 60;
export const minPasswordLength = 8;

type Text = string | null;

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
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [step, setStep] = useState<1 | 2>(1);
  const [pending, setPending] = useState<PendingRegistration | null>(null);
  const [code, setCode] = useState("");
  const [formError, setFormError] = useState<Text>(null);
  const [codeError, setCodeError] = useState<Text>(null);
  const [info, setInfo] = useState<Text>(null);
  const [signingUp, setSigningUp] = useState(false);
  const [verifying, setVerifying] = useState(false);
  const [resending, setResending] = useState(false);
  const countdown = useCountdown(resendCooldownSeconds);
  const { t } = useTranslation();

  async function signUp() {
    setFormError(null);
    const problem = passwordProblem(password, confirmation);
    if (problem) {
      setFormError(t(problem));
      return;
    }
    setSigningUp(true);
    try {
      const local = localOnly ? await flows.getLocalNotebookKeys() : null;
      const registration = await registerWithPassword(flows.api(), { email, password, local });
      setPending(registration);
      countdown.restart();
      setStep(2);
    } catch (e) {
      setFormError(thrownJsonText(e));
    } finally {
      setSigningUp(false);
    }
  }

  /** Resolves to where the window goes next, or null when the code was refused. */
  async function verify(): Promise<"/settings" | "/syncing" | null> {
    if (!pending) return null;
    setFormError(null);
    setCodeError(null);
    setVerifying(true);
    try {
      await flows.confirmRegistration({ ...pending, code });
      return pending.userId !== undefined ? "/settings" : "/syncing";
    } catch (e) {
      setCodeError(errorMessage(e));
      return null;
    } finally {
      setVerifying(false);
    }
  }

  async function resend() {
    if (!pending) return;
    setFormError(null);
    setCodeError(null);
    setInfo(null);
    setResending(true);
    try {
      await flows.api().resendCode({ registration_id: pending.registrationId });
      countdown.restart();
      setInfo(t("auth.codeResent", { email: pending.email }));
    } catch (e) {
      setCodeError(errorMessage(e));
    } finally {
      setResending(false);
    }
  }

  function back() {
    setStep(1);
    setCode("");
    setCodeError(null);
    setInfo(null);
  }

  return {
    form: { email, password, confirmation, setEmail, setPassword, setConfirmation },
    step,
    code,
    setCode,
    sentTo: pending?.email ?? email,
    formError,
    codeError,
    info,
    signingUp,
    verifying,
    resending,
    secondsLeft: countdown.secondsLeft,
    signUp,
    verify,
    resend,
    back,
  };
}

export type Registration = ReturnType<typeof useRegistration>;
