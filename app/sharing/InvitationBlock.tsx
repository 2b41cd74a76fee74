// One pending invitation in the invitations dialog: the project, who sent it, how far the user
// trusts that person's key, and the two answers.
import { useTranslation } from "react-i18next";
import { Button } from "../ui/Button";
import { Text } from "../ui/Text";
import { FingerprintDisplay } from "./FingerprintDisplay";
import "./sharing.css";
import type { Invitation } from "./invitationsTables";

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
    <div className="sharing-invitation" data-invitation-id={invitationId}>
      <Text as="div" size={5} weight={600}>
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
          <div className="sharing-fingerprint-box">
            <FingerprintDisplay text={invitation.inviterFingerprint} />
          </div>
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
