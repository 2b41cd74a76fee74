// The blue card that says some projects wait for the user to verify people's keys.
import { useTranslation } from "react-i18next";
import type { RekeyDeferral, RekeyHold } from "../sync/appEvents";
import { Button } from "../ui/Button";
import { Text } from "../ui/Text";
import { floatingCardStyle } from "./floatingCard";

export interface KeyVerificationBannerProps {
  deferrals: readonly RekeyDeferral[];
  holds: readonly RekeyHold[];
  onOpen: () => void;
  onDismiss: () => void;
}

export function KeyVerificationBanner({ deferrals, holds, onOpen, onDismiss }: KeyVerificationBannerProps) {
  const { t } = useTranslation();
  if (deferrals.length === 0 && holds.length === 0) return null;
  return (
    <div
      role="status"
      style={{
        ...floatingCardStyle,
        left: "50%",
        transform: "translateX(-50%)",
        width: "max-content",
        maxWidth: "calc(100vw - 2 * var(--space4))",
        display: "flex",
        flexDirection: "row",
        alignItems: "center",
        gap: "var(--space3)",
        padding: "var(--space2) var(--space2) var(--space2) var(--space3)",
        background: "var(--blue3)",
        border: "1px solid var(--blue7)",
        borderRadius: "var(--radius3)",
        color: "var(--blue11)",
        boxShadow: "var(--elevation2)",
      }}
    >
      <div style={{ display: "flex", flexDirection: "column", minWidth: 0 }}>
        <Text size={3} weight={600} color="blue11">
          {t("keyVerification.ownerBannerTitle", { count: deferrals.length + holds.length })}
        </Text>
        <Text size={2} color="blue11">
          {t("keyVerification.dialogSubtitle")}
        </Text>
      </div>
      <Button size={2.5} variant="active" onClick={onOpen}>
        {t("keyVerification.verify")}
      </Button>
      <Button
        size={2.5}
        variant="borderless"
        circular
        aria-label={t("keyVerification.close")}
        style={{ color: "var(--blue11)" }}
        onClick={onDismiss}
      >
        x
      </Button>
    </div>
  );
}
