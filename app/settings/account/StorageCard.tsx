// How much of the account's storage is used: the share as a bar and a percentage (red from nine
// tenths), the sizes and the note count. Nothing while no limit is known.
import { useTranslation } from "react-i18next";
import { formatBytes } from "../../stores/page/formatters";
import { ProgressBar } from "../../ui/ProgressBar";
import { Text } from "../../ui/Text";
import { SettingsCard } from "../screen/SettingsCard";
import "../screen/settings.css";

export interface StorageCardProps {
  bytesUsed: number;
  bytesLimit: number;
  noteCount?: number;
}

/** The used share clamped to 0…1, its whole percentage, and whether it is near the limit. */
export function storageShare(bytesUsed: number, bytesLimit: number) {
  const ratio = bytesUsed / bytesLimit;
  const fraction = Number.isFinite(ratio) ? Math.min(1, Math.max(0, ratio)) : 0;
  return { fraction, percent: Math.round(fraction * 100), near: fraction >= 0.9 };
}

export function StorageCard({ bytesUsed, bytesLimit, noteCount }: StorageCardProps) {
  const { t } = useTranslation();
  if (!(bytesLimit > 0)) return null;
  const { fraction, percent, near } = storageShare(bytesUsed, bytesLimit);
  return (
    <SettingsCard aria-label={t("storage.title")}>
      <div className="settings-card-header">
        <Text size={4} weight={600}>
          {t("storage.title")}
        </Text>
        <Text size={3} color={near ? "red10" : "color10"} data-near={near ? "" : undefined}>
          {`${percent}%`}
        </Text>
      </div>
      <ProgressBar progress={fraction} fillColor={near ? "red10" : "blue10"} />
      <div className="settings-card-header">
        <Text size={2} color="color10">
          {t("storage.used", { used: formatBytes(bytesUsed), limit: formatBytes(bytesLimit) })}
        </Text>
        {noteCount !== undefined && (
          <Text size={2} color="color10">
            {t("storage.notes", { count: noteCount })}
          </Text>
        )}
      </div>
    </SettingsCard>
  );
}
