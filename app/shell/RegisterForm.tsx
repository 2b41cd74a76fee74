// The sign-up screen's first step: e-mail and password twice, and the way back to logging in (or,
// from a local notebook, the hint that logging in means deleting the notebook first).
import { useTranslation } from "react-i18next";
import { Link, useNavigate } from "react-router";
import { Button } from "../ui/Button";
import { Text } from "../ui/Text";
import { BusyButton, CentredText, ErrorText, LabelledField, SignInForm } from "./SignInLayout";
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
      <div className="signin-subtitle">
        <Text as="p" size={9}>
          {t("auth.createAccount")}
        </Text>
        {localOnly && (
          <Text as="p" size={4} className="signin-hint">
            {t("auth.localSignUpHint")}
          </Text>
        )}
      </div>
      <SignInForm>
        <LabelledField
          label={t("auth.email")}
          type="email"
          inputMode="email"
          autoComplete="username"
          value={form.email}
          onChange={(e) => form.setEmail(e.target.value)}
        />
        <LabelledField
          label={t("auth.password")}
          type="password"
          autoComplete="new-password"
          value={form.password}
          onChange={(e) => form.setPassword(e.target.value)}
        />
        <LabelledField
          label={t("auth.confirmPassword")}
          type="password"
          autoComplete="new-password"
          value={form.confirmation}
          onChange={(e) => form.setConfirmation(e.target.value)}
        />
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
          <CentredText size={4}>
            {t("auth.haveAccount")}{" "}
            <Link to="/login" className="signin-link">
              {t("auth.logIn")}
            </Link>
          </CentredText>
        )}
      </SignInForm>
    </>
  );
}
