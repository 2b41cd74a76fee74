// Signs in to an existing account, or opens a local notebook without one. The fields are not
// checked here: the flows and the server say what is wrong, in their own words.
import { useState } from "react";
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
import { runSignIn, useSignInAttempt } from "./signInAttempt";
import { useSignInFlows } from "./signInContext";

export function LoginScreen() {
  const { t } = useTranslation();
  const flows = useSignInFlows();
  const navigate = useNavigate();
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const { busy, error } = useSignInAttempt();

  const run = async (action: () => Promise<void>, target: string) => {
    if (await runSignIn(action)) void navigate(target);
  };
  const logIn = () => run(() => flows.loginAccount(email, password), "/syncing");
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
