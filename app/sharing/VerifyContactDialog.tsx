// One person's key fingerprint to compare with what they see, and the button that records them as
// a verified contact. The sync engine's next pass then adopts their grants and performs the
// rotations held for them.
import type { ParseKeys } from "i18next";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { errorMessage } from "../api/errors";
import { Button } from "../ui/Button";
import { DialogFrame } from "../ui/DialogFrame";
import { useProfileStore } from "../ui/profileStoreContext";
import { Spinner } from "../ui/Spinner";
import { Text } from "../ui/Text";
import { FingerprintBox } from "./FingerprintBox";

export interface VerifyContactDialogProps {
  userId: string;
  email: string;
  fingerprint: string;
  /** A text with `{{email}}`. */
  titleKey: ParseKeys;
  /** A text with `{{email}}`. */
  bodyKey: ParseKeys;
  /** Show the warning that the person's key changed since they were verified. */
  changed: boolean;
  onVerified: () => void;
  onClose: () => void;
}

export function VerifyContactDialog({
  userId,
  email,
  fingerprint,
  titleKey,
  bodyKey,
  changed,
  onVerified,
  onClose,
}: VerifyContactDialogProps) {
  const { t } = useTranslation();
  const profileStore = useProfileStore();
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const verify = () => {
    if (saving) return;
    setSaving(true);
    setError(null);
    profileStore.operations.addTrustedContact({ userId, email, fingerprint, verifiedAt: Date.now() }).then(
      () => onVerified(),
      (failure: unknown) => {
        setSaving(false);
        setError(errorMessage(failure));
      },
    );
  };
  // Like the Close button, the backdrop and Escape wait for a running save.
  const close = () => {
    if (!saving) onClose();
  };

  return (
    <DialogFrame
      title={t(titleKey, { email })}
      description={t(bodyKey, { email })}
      width={420}
      onClose={close}
    >
      {changed && (
        <Text as="div" size={3} color="red10">
          {t("keyVerification.changedWarning")}
        </Text>
      )}
      <FingerprintBox text={fingerprint} />
      {error !== null && (
        <Text as="div" size={3} color="red10" role="alert">
          {error}
        </Text>
      )}
      <div className="ui-dialog-buttons">
        <Button size={3} disabled={saving} onClick={close}>
          {t("keyVerification.close")}
        </Button>
        <Button size={3} variant="active" onClick={verify} aria-busy={saving || undefined}>
          {saving ? <Spinner size={14} label={t("keyVerification.verify")} /> : t("keyVerification.verify")}
        </Button>
      </div>
    </DialogFrame>
  );
}
