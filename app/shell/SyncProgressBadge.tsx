// The small card that counts the sync's progress: the notes being fetched while the reconcile is
// in its notes phase, else the attachments being downloaded, else nothing.
import type { TFunction } from "i18next";
import { useTranslation } from "react-i18next";
import { useStoreValue } from "../state/corvel-react";
import type { ReconcileProgress } from "../sync/syncStore";
import { Portal } from "../ui/Portal";
import { Text } from "../ui/Text";
import { useShellStores } from "./shellStores";

/** The badge's text, or null when there is no progress to show. */
export function syncProgressText(progress: ReconcileProgress, t: TFunction): string | null {
  if (progress.phase === "notes" && progress.notesTotal > 0) {
    return t("sync.syncingNotes", { done: progress.notesHydrated, total: progress.notesTotal });
  }
  if (progress.attachmentsInProgress) {
    return t("attachments.downloading", {
      done: progress.attachmentsDownloaded,
      total: progress.attachmentsTotal,
    });
  }
  return null;
}

export function SyncProgressBadge() {
  const { t } = useTranslation();
  const { sync } = useShellStores();
  const text = syncProgressText(useStoreValue(sync(), "reconcile"), t);
  if (text === null) return null;
  return (
    <Portal>
      <div role="status" className="ui-root shell-floating shell-card" data-corner="right" data-tone="blue">
        <Text size={2} color="blue11">
          {text}
        </Text>
      </div>
    </Portal>
  );
}
