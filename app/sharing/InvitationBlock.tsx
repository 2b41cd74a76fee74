// One pending invitation in the invitations dialog: the project, who sent it, how far the user
// trusts that person's key, and the two answers.
import { useTranslation } from "react-i18next";
import { Button } from "../ui/Button";
import { Text } from "../ui/Text";
import { FingerprintBox } from "./FingerprintBox";
import type { Invitation } from "../stores/features/invitationsTables";

export interface InvitationBlockProps {
  invitation: Invitation;
  /** Some invitation is being answered: both buttons are disabled. */
  answering: boolean;
  onAccept: (invitationId: string) => void;
  onDecline: (invitationId: string) => void;
}

export function InvitationBlock({ invitation, answering, onAccept, onDecline }: InvitationBlockProps) {
  const { t } = useTranslation();
  const { invitationId, inviterTrust } = invitation;
  return (
    <div
      data-invitation-id={invitationId}
      style={{ display: "flex", flexDirection: "column", gap: "var(--space1_5)" }}
    >
      <Text as="div" size={4} weight={600}>
        {invitation.projectName}
      </Text>
      <Text as="div" size={3} color="color10">
        {t("invitations.from", { name: invitation.inviterDisplayName, email: invitation.invitedByEmail })}
      </Text>
      {inviterTrust === "trusted" ? (
        <Text as="div" size={2} color="green10">
          {t("invitations.inviterTrusted")}
        </Text>
      ) : (
        <>
          <Text as="div" size={2} color="color10">
            {t("invitations.inviterFingerprint")}
          </Text>
          <FingerprintBox text={invitation.inviterFingerprint} />
          {inviterTrust === "changed" && (
            <Text as="div" size={2} color="red10">
              {t("invitations.keyChangedWarning")}
            </Text>
          )}
        </>
      )}
      <div className="ui-dialog-buttons">
        <Button size={2.5} disabled={answering} onClick={() => onDecline(invitationId)}>
          {t("invitations.decline")}
        </Button>
        <Button size={2.5} variant="active" disabled={answering} onClick={() => onAccept(invitationId)}>
          {invitation.status === "accepting" ? t("invitations.accepting") : t("invitations.accept")}
        </Button>
      </div>
    </div>
  );
}
