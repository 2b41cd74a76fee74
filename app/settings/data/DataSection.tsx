// This folder is the Data card: export and import of the account's archive, the host services
// around the archive file, the card over the page's open account and the import dialog.
//
// The Data card: Export and Import side by side, the refresh from the server outside a local
// notebook (busy while any reconcile or attachment download runs), then the error and the result.
// A new error or result brings the card into view: the import ends in a dialog over the screen, and
// the text that says how it went would otherwise land below the window's edge.
import { useEffect, useRef } from "react";
import { useTranslation } from "react-i18next";
import { useStoreValue } from "../../state/corvel-react";
import type { ReconcileProgress } from "../../sync/syncStore";
import { Button } from "../../ui/Button";
import { drawText } from "../../ui/shownText";
import { Spinner } from "../../ui/Spinner";
import { Text } from "../../ui/Text";
import type { DataCardStore } from "./dataCardStore";
import { importResultText } from "./dataTransfer";
import { SettingsCard } from "../screen/SettingsCard";
import "../screen/settings.css";

/** A reconcile is planning, hydrating or downloading attachments, whoever started it. */
export function reconcileBusy(reconcile: ReconcileProgress): boolean {
  return reconcile.phase === "projects" || reconcile.phase === "notes" || reconcile.attachmentsInProgress;
}

export interface DataSectionProps {
  store: DataCardStore;
  /** Absent in a local notebook: there is no server to refresh from. */
  refresh?: { busy: boolean; onRefresh: () => void };
}

export function DataSection({ store, refresh }: DataSectionProps) {
  const { t } = useTranslation();
  const exporting = useStoreValue(store, "exporting");
  const error = useStoreValue(store, "error");
  const result = useStoreValue(store, "result");
  const card = useRef<HTMLElement>(null);
  useEffect(() => {
    if (error !== null || result !== null) card.current?.scrollIntoView({ block: "nearest" });
  }, [error, result]);
  return (
    <SettingsCard ref={card}>
      <Text size={4} weight={600}>
        {t("settings.data.title")}
      </Text>
      <div className="settings-data-row">
        <Button
          size={3}
          disabled={exporting}
          icon={exporting ? <Spinner size={14} /> : undefined}
          onClick={() => store.operations.exportAll()}
        >
          {t("common.export")}
        </Button>
        <Button size={3} onClick={() => store.operations.chooseArchive()}>
          {t("common.import")}
        </Button>
      </div>
      {refresh && (
        <Button
          size={3}
          disabled={refresh.busy}
          icon={refresh.busy ? <Spinner size={14} /> : undefined}
          onClick={refresh.onRefresh}
        >
          {t("settings.data.refresh")}
        </Button>
      )}
      {error !== null && (
        <Text size={2} color="red10" role="alert">
          {drawText(t, error)}
        </Text>
      )}
      {result !== null && (
        <Text size={2} color="color11">
          {importResultText(result, (key, values) => t(key as "common.cancel", values ?? {}))}
        </Text>
      )}
    </SettingsCard>
  );
}
