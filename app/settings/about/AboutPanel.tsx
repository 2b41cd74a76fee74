// This folder is the About panel, the release notes and the licence list: the open-source
// packages the page ships and the build plugin that finds them in the bundle.
//
// The version, the release notes, the bug report and the product's chat room.
import { useTranslation } from "react-i18next";
import { Button } from "../../ui/Button";
import { Text } from "../../ui/Text";
import { chatRoomUrl } from "./chatRoomUrl";
import { SettingsCard } from "../screen/SettingsCard";
import "../screen/settings.css";

export interface AboutPanelProps {
  version: string;
  onShowReleaseNotes: () => void;
  onOpenUrl: (url: string) => void;
  /** Absent: no bug report (a local notebook has nowhere to send one from). */
  onReportBug?: () => void;
}

export function AboutPanel({ version, onShowReleaseNotes, onOpenUrl, onReportBug }: AboutPanelProps) {
  const { t } = useTranslation();
  return (
    <SettingsCard>
      <div className="settings-card-header">
        <Text size={4} weight={600}>
          {t("about.title")}
        </Text>
        <Text size={3} color="color10">
          {version}
        </Text>
      </div>
      <div className="settings-about-buttons">
        <Button size={3} onClick={onShowReleaseNotes}>
          {t("about.whatsNew")}
        </Button>
        {onReportBug && (
          <Button size={3} onClick={onReportBug}>
            {t("about.reportBug")}
          </Button>
        )}
        <Button size={3} onClick={() => onOpenUrl(chatRoomUrl)}>
          {t("about.matrixRoom")}
        </Button>
      </div>
    </SettingsCard>
  );
}
