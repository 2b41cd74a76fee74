// The blue bar while an update is on offer, with the button that installs it and restarts. The
// button stays disabled while the install runs; a failed install enables it again.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { errorMessage } from "../api/errors";
import { logger } from "../host/logger";
import { useStoreValue } from "../state/corvel-react";
import { Button } from "../ui/Button";
import { Text } from "../ui/Text";
import { useShellStores } from "./shellStores";

export function UpdateBanner() {
  const { t } = useTranslation();
  const { ui, updateFlow } = useShellStores();
  const offer = useStoreValue(ui(), "updateAvailable");
  const [installing, setInstalling] = useState(false);
  if (!offer) return null;

  const install = async () => {
    setInstalling(true);
    try {
      // On success the application restarts and the bar goes with it.
      await updateFlow.installUpdate();
    } catch (error) {
      void logger.error(`UpdateBanner: install failed: ${errorMessage(error)}`);
      setInstalling(false);
    }
  };

  return (
    <div
      className="shell-banner"
      style={{ background: "var(--blue3)", borderBottomColor: "var(--blue7)", gap: "var(--space3)" }}
    >
      <Text size={2} color="blue11" style={{ textAlign: "center" }}>
        {t("update.available", { version: offer.version })}
      </Text>
      <Button size={2} className="shell-update-button" disabled={installing} onClick={() => void install()}>
        {installing ? t("update.installing") : t("update.action")}
      </Button>
    </div>
  );
}
