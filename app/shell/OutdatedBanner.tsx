// The yellow bar across the window while this version is below the server's minimum.
import { useTranslation } from "react-i18next";
import { useStoreValue } from "../state/corvel-react";
import { Text } from "../ui/Text";
import { useShellStores } from "./shellStores";

export function OutdatedBanner() {
  const { t } = useTranslation();
  const { notes } = useShellStores();
  const outdated = useStoreValue(notes(), "clientOutdated");
  if (!outdated) return null;
  return (
    <div
      role="alert"
      className="shell-banner"
      style={{ background: "var(--yellow3)", borderBottomColor: "var(--yellow7)" }}
    >
      <Text size={2} color="yellow11" style={{ textAlign: "center" }}>
        {t("sync.outdated")}
      </Text>
    </div>
  );
}
