// The sign-up screen's first step: e-mail and password twice, and the way back to logging in (or,
// from a local notebook, the hint that logging in means deleting the notebook first).
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import { Button } from "../ui/Button";
import {
  BusyButton,
  CentredText,
  QuestionLink,
  EmailField,
  ErrorText,
  PasswordField,
  SignInForm,
  SignInSubtitle,
} from "./SignInLayout";
import type { Registration } from "./useRegistration";

export function RegisterForm({
  registration: r,
  localOnly,
}: {
  registration: Registration;
  localOnly: boolean;
}) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { form } = r;
  return (
    <>
      <SignInSubtitle
        title={t("auth.createAccount")}
        hint={localOnly ? t("auth.localSignUpHint") : undefined}
      />
      <SignInForm>
        <EmailField
          label={t("auth.email")}
          value={form.email}
          onChange={(e) => form.setEmail(e.target.value)}
        />
        {(
          [
            ["auth.password", form.password, form.setPassword],
            ["auth.confirmPassword", form.confirmation, form.setConfirmation],
          ] as const
        ).map(([label, value, set]) => (
          <PasswordField
            key={label}
            label={t(label)}
            autoComplete="new-password"
            value={value}
            onChange={(e) => set(e.target.value)}
          />
        ))}
        <ErrorText>{r.formError}</ErrorText>
        <BusyButton variant="active" busy={r.signingUp} onClick={() => void r.signUp()}>
          {t("auth.signUp")}
        </BusyButton>
        {localOnly ? (
          <>
            <CentredText size={2} color="color11">
              {t("auth.localLogInHint")}
            </CentredText>
            <Button variant="borderless" disabled={r.signingUp} onClick={() => void navigate(-1)}>
              {t("common.back")}
            </Button>
          </>
        ) : (
          <QuestionLink question={t("auth.haveAccount")} link={t("auth.logIn")} to="/login" />
        )}
      </SignInForm>
    </>
  );
}
