// The devices signed in to the account, loaded when the panel is first shown; each other device
// can be revoked, or all of them at once, after the screen's confirmation.
import { useEffect } from "react";
import { useTranslation } from "react-i18next";
import { useSessionActions, useSessions } from "../../stores/features/sessionsHooks";
import { Button } from "../../ui/Button";
import { Spinner } from "../../ui/Spinner";
import { Text } from "../../ui/Text";
import { CollapsibleCard } from "../screen/CollapsibleCard";
import type { Confirm } from "../screen/confirmRequest";
import { SessionRow } from "./SessionRow";
import "../screen/settings.css";

export interface SessionsPanelProps {
  confirm: Confirm;
}

export function SessionsPanel({ confirm }: SessionsPanelProps) {
  const { t } = useTranslation();
  const { sessions, loading, failed, revokingOthers } = useSessions();
  const { load, revokeOthers } = useSessionActions();
  useEffect(() => {
    load();
  }, [load]);
  const othersExist = sessions.some((s) => !s.current);
  return (
    <CollapsibleCard title={t("settings.sessions.title")} count={loading ? undefined : sessions.length}>
      <Text size={2} color="color10">
        {t("settings.sessions.description")}
      </Text>
      {loading && <Spinner />}
      {failed && (
        <Text size={2} color="red10" role="alert">
          {t("settings.sessions.loadError")}
        </Text>
      )}
      {!loading && sessions.length === 0 && (
        <Text size={2} color="color10">
          {t("settings.sessions.empty")}
        </Text>
      )}
      {sessions.map((session) => (
        <SessionRow key={session.sessionId} session={session} confirm={confirm} />
      ))}
      {othersExist && (
        <Button
          size={3}
          variant="red"
          disabled={revokingOthers}
          icon={revokingOthers ? <Spinner size={14} /> : undefined}
          style={{ alignSelf: "flex-start" }}
          onClick={() =>
            confirm({
              title: t("settings.sessions.revokeAllConfirmTitle"),
              message: t("settings.sessions.revokeAllConfirmMessage"),
              confirmLabel: t("settings.sessions.revokeAll"),
              onConfirm: () => revokeOthers(),
            })
          }
        >
          {t("settings.sessions.revokeAll")}
        </Button>
      )}
    </CollapsibleCard>
  );
}
