// The sign-up screen's second step: the e-mailed code, sending it again once the cooldown is over,
// and the way back to the form.
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import { AddressText } from "../ui/AddressText";
import { Button } from "../ui/Button";
import { Spinner } from "../ui/Spinner";
import { Text } from "../ui/Text";
import { BusyButton, ErrorText, LabelledField, SignInForm, SignInSubtitle } from "./SignInLayout";
import type { Registration } from "./useRegistration";

export function VerifyCodeForm({ registration: r }: { registration: Registration }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const verify = async () => {
    const target = await r.verify();
    if (target) void navigate(target);
  };
  return (
    <>
      <SignInSubtitle
        title={t("auth.verifyEmail")}
        hint={<AddressText i18nKey="auth.verificationCodeSent" values={{ email: r.sentTo }} />}
      />
      <SignInForm>
        <LabelledField
          label={t("auth.verificationCode")}
          inputMode="numeric"
          autoComplete="one-time-code"
          value={r.code}
          onChange={(e) => r.setCode(e.target.value)}
          onKeyDown={(e) => {
            if (e.key !== "Enter" || e.nativeEvent.isComposing || r.verifying) return;
            e.preventDefault();
            void verify();
          }}
        />
        <ErrorText>{r.codeError ?? r.formError}</ErrorText>
        {r.info && (
          <Text as="p" size={4} color="green10" role="status">
            {r.info}
          </Text>
        )}
        <BusyButton variant="active" busy={r.verifying} onClick={() => void verify()}>
          {t("auth.verify")}
        </BusyButton>
        <Button
          variant="borderless"
          className="signin-resend"
          disabled={r.secondsLeft > 0 || r.resending}
          onClick={() => void r.resend()}
        >
          {r.resending ? (
            <Spinner size={14} />
          ) : (
            <>
              <span className="signin-resend-label">{t("auth.resendCode")}</span>
              {r.secondsLeft > 0 && (
                <Text size={3} color="color11" className="signin-resend-seconds">
                  {t("auth.resendCooldown", { seconds: r.secondsLeft })}
                </Text>
              )}
            </>
          )}
        </Button>
        <Button variant="borderless" disabled={r.verifying || r.resending} onClick={r.back}>
          {t("common.back")}
        </Button>
      </SignInForm>
    </>
  );
}
