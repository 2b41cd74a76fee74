// Signs in to an existing account, or opens a local notebook without one. The fields are not
// checked here: the flows and the server say what is wrong, in their own words.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import { Button } from "../ui/Button";
import {
  BusyButton,
  QuestionLink,
  EmailField,
  ErrorText,
  PasswordField,
  SignInColumn,
  SignInForm,
} from "./SignInLayout";
import { useShellStores } from "./shellStores";
import { leaveSignIn, runSignIn, useSignInAttempt } from "./signInAttempt";
import { useSignInFlows } from "./signInContext";

export function LoginScreen() {
  const { t } = useTranslation();
  const flows = useSignInFlows();
  const navigate = useNavigate();
  const { appEvents } = useShellStores();
  const attempt = useSignInAttempt();
  const { busy, error } = attempt;
  // A screen shown again after the window's spinner keeps the address being signed in with.
  const [email, setEmail] = useState(attempt.email);
  const [password, setPassword] = useState("");
  // Gone while the stores are ready: the user went to another screen (the spinner that covers an
  // account being opened unreadies them first).
  useEffect(
    () => () => {
      if (appEvents.get("storeReady")) leaveSignIn();
    },
    [appEvents],
  );

  const run = async (action: () => Promise<void>, target: string, address = "") => {
    if (await runSignIn(action, address)) void navigate(target);
  };
  const logIn = () => run(() => flows.loginAccount(email, password), "/syncing", email);
  const tryLocal = () => run(() => flows.createLocalNotebook(), "/notes");

  return (
    <SignInColumn>
      <SignInForm>
        <EmailField label={t("auth.email")} value={email} onChange={(e) => setEmail(e.target.value)} />
        <PasswordField
          label={t("auth.password")}
          autoComplete="current-password"
          value={password}
          onChange={(e) => setPassword(e.target.value)}
          onKeyDown={(e) => {
            if (e.key !== "Enter" || e.nativeEvent.isComposing || busy) return;
            e.preventDefault();
            void logIn();
          }}
        />
        <ErrorText>{error}</ErrorText>
        <BusyButton variant="active" busy={busy} onClick={() => void logIn()}>
          {t("auth.logIn")}
        </BusyButton>
        <QuestionLink question={t("auth.noAccount")} link={t("auth.signUp")} to="/register" />
        <Button disabled={busy} onClick={() => void tryLocal()}>
          {t("auth.tryWithoutAccount")}
        </Button>
      </SignInForm>
    </SignInColumn>
  );
}
