// The account's name (or "(not set)") and e-mail, with the button that edits the name.
import { useTranslation } from "react-i18next";
import { Button } from "../../ui/Button";
import { Text } from "../../ui/Text";
import { SettingsCard } from "../screen/SettingsCard";
import "../screen/settings.css";

export interface ProfileCardProps {
  name: string;
  email: string;
  onEditProfile: () => void;
}

export function ProfileCard({ name, email, onEditProfile }: ProfileCardProps) {
  const { t } = useTranslation();
  return (
    <SettingsCard>
      <div className="settings-card-header">
        <div className="settings-profile-text">
          <Text size={3} weight={600} className="settings-one-line">
            {name || t("common.notSet")}
          </Text>
          <Text size={2} color="color10" className="settings-one-line">
            {email}
          </Text>
        </div>
        <Button size={2} aria-label={t("settings.profile.editProfile")} onClick={onEditProfile}>
          {t("common.edit")}
        </Button>
      </div>
    </SettingsCard>
  );
}
