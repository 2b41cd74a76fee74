// The card that comes up when someone asks to verify this user's key: it shows the user's own
// fingerprint for them to read out.
import { useContext, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { errorMessage } from "../api/errors";
import { logger } from "../host/logger";
import { accountFingerprint } from "../crypto";
import type { AccountRepository } from "../db/accountRepository";
import { Button } from "../ui/Button";
import { Text } from "../ui/Text";
import { AccountRepoContext } from "./accountRepoContext";
import { FingerprintBox } from "./FingerprintBox";
import { floatingCardStyle } from "./floatingCard";

export interface VerificationToastProps {
  requesterEmail: string;
  onClose: () => void;
}

async function ownFingerprint(accountRepo: AccountRepository | null): Promise<string> {
  if (!accountRepo) throw new Error("no account is open");
  const row = await accountRepo.get();
  if (!row) throw new Error("no account row");
  const dataKey = accountRepo.getDataKey();
  if (!dataKey) throw new Error("the data key is not loaded");
  return accountFingerprint(dataKey, row.encrypted_keypair_seed);
}

export function VerificationToast({ requesterEmail, onClose }: VerificationToastProps) {
  const { t } = useTranslation();
  const getAccountRepo = useContext(AccountRepoContext);
  const [fingerprint, setFingerprint] = useState<string | null>(null);

  useEffect(() => {
    let shown = true;
    ownFingerprint(getAccountRepo()).then(
      (text) => {
        if (shown) setFingerprint(text);
      },
      // The loading text stays: the person asking can still be answered from the profile screen.
      (error: unknown) =>
        void logger.error(`VerificationToast: failed to load fingerprint: ${errorMessage(error)}`),
    );
    return () => {
      shown = false;
    };
  }, [getAccountRepo]);

  return (
    <div
      role="status"
      style={{
        ...floatingCardStyle,
        right: 16,
        width: 420,
        maxWidth: "calc(100vw - 32px)",
        display: "flex",
        flexDirection: "column",
        gap: "var(--space2)",
        padding: "var(--space4)",
        border: "1px solid var(--borderColor)",
        borderRadius: "var(--radius4)",
        background: "var(--background)",
        color: "var(--color)",
        boxShadow: "var(--elevation3)",
      }}
    >
      <div style={{ display: "flex", flexDirection: "row", alignItems: "center", gap: "var(--space2)" }}>
        <Text size={5} weight={600} style={{ flex: "1 1 auto" }}>
          {t("verification.requestTitle")}
        </Text>
        <Button
          size={2.5}
          variant="borderless"
          circular
          aria-label={t("keyVerification.close")}
          onClick={onClose}
        >
          ✕
        </Button>
      </div>
      <Text as="div" size={3}>
        {t("verification.requestBody", { email: requesterEmail })}
      </Text>
      <Text as="div" size={3} color="color10">
        {t("verification.yourCode")}
      </Text>
      <FingerprintBox text={fingerprint ?? t("common.loading")} />
    </div>
  );
}
