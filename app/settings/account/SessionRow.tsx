// One signed-in device: its name and what the server knows of it, and Revoke for the others.
import { useTranslation } from "react-i18next";
import { useSessionActions } from "../../stores/features/sessionsHooks";
import type { DeviceSession } from "../../stores/features/sessionsTables";
import { Button } from "../../ui/Button";
import { Spinner } from "../../ui/Spinner";
import { Text } from "../../ui/Text";
import type { Confirm } from "../screen/confirmRequest";
import { formatRelativeTime } from "./formatRelativeTime";

export interface SessionRowProps {
  session: DeviceSession;
  confirm: Confirm;
}

export function SessionRow({ session, confirm }: SessionRowProps) {
  const { t, i18n } = useTranslation();
  const { revoke } = useSessionActions();
  const name = session.deviceName ?? t("settings.sessions.unknownDevice");
  const details = [
    t("settings.sessions.lastActive", { when: formatRelativeTime(i18n.language, session.lastActiveMs) }),
    session.clientVersion ?? "",
    session.lastIp ?? t("settings.sessions.unknownIp"),
  ]
    .filter((item) => item !== "")
    .join(" \u00b7 ");
  const revoking = session.status === "revoking";
  return (
    <div className="settings-session-row" data-session-id={session.sessionId}>
      <div className="settings-session-text">
        <Text size={3} weight={600}>
          {session.current ? `${name} (${t("settings.sessions.current")})` : name}
        </Text>
        <Text size={2} color="color10">
          {details}
        </Text>
      </div>
      {!session.current && (
        <Button
          size={2}
          variant="red"
          disabled={revoking}
          icon={revoking ? <Spinner size={12} /> : undefined}
          onClick={() =>
            confirm({
              title: t("settings.sessions.revokeConfirmTitle"),
              message: t("settings.sessions.revokeConfirmMessage"),
              confirmLabel: t("settings.sessions.revoke"),
              onConfirm: () => revoke(session.sessionId),
            })
          }
        >
          {t("settings.sessions.revoke")}
        </Button>
      )}
    </div>
  );
}
