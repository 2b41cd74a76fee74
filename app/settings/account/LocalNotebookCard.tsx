// In place of the profile when the notebook lives on this device only: turn it into an account,
// or delete it.
import { useTranslation } from "react-i18next";
import { Button } from "../../ui/Button";
import { Text } from "../../ui/Text";
import { SettingsCard } from "../screen/SettingsCard";
import "../screen/settings.css";

export interface LocalNotebookCardProps {
  onCreateAccount: () => void;
  onDelete: () => void;
}

export function LocalNotebookCard({ onCreateAccount, onDelete }: LocalNotebookCardProps) {
  const { t } = useTranslation();
  return (
    <SettingsCard>
      <Text size={4} weight={600}>
        {t("settings.localNotebook.title")}
      </Text>
      <Button size={3} variant="active" onClick={onCreateAccount}>
        {t("auth.createAccount")}
      </Button>
      <Button size={3} onClick={onDelete}>
        <span className="settings-danger-label">{t("settings.localNotebook.delete")}</span>
      </Button>
    </SettingsCard>
  );
}
