// The invitee's dialog: every pending invitation with its answers. Accepting needs a display name
// (the inviter's members see it): without one, the name dialog comes first, and the invitation is
// accepted only when a name was saved there.
import { Fragment, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { useStoreValue } from "../state/corvel-react";
import { useOp } from "../state/tarnlet-react";
import { Button } from "../ui/Button";
import { DialogFrame } from "../ui/DialogFrame";
import { DisplayNameDialog } from "../ui/DisplayNameDialog";
import { Divider } from "../ui/Divider";
import { useProfileStore } from "../ui/profileStoreContext";
import { Text } from "../ui/Text";
import { InvitationBlock } from "./InvitationBlock";
import { useInvitations } from "./invitationsHooks";
import { acceptInvitation, rejectInvitation } from "../stores/features/invitationsOps";

export interface InvitationsDialogProps {
  onClose: () => void;
}

const hasName = (name: string) => name.trim() !== "";

export function InvitationsDialog({ onClose }: InvitationsDialogProps) {
  const { t } = useTranslation();
  const { invitations, answering, failed } = useInvitations();
  const accept = useOp(acceptInvitation);
  const decline = useOp(rejectInvitation);
  const profileStore = useProfileStore();
  const name = useStoreValue(profileStore, "state", (s) => s.name);
  const [naming, setNaming] = useState<string | null>(null);

  // Closes itself once the last invitation is gone (answered here or withdrawn meanwhile).
  const hadInvitations = useRef(false);
  const empty = invitations.length === 0;
  useEffect(() => {
    if (!empty) hadInvitations.current = true;
    else if (hadInvitations.current) onClose();
  }, [empty, onClose]);

  const onAccept = (invitationId: string) => {
    if (hasName(name)) accept(invitationId);
    else setNaming(invitationId);
  };
  const onNameDialogClosed = () => {
    const invitationId = naming;
    setNaming(null);
    if (invitationId !== null && hasName(profileStore.get("state").name)) accept(invitationId);
  };

  return (
    <>
      <DialogFrame
        title={t("invitations.title")}
        width={440}
        panelStyle={{ maxHeight: "70vh" }}
        onClose={onClose}
      >
        {failed !== null && (
          <Text as="div" size={3} color="red10">
            {failed === "accept" ? t("invitations.failedToAccept") : t("invitations.failedToDecline")}
          </Text>
        )}
        <div
          data-invitation-list=""
          style={{
            display: "flex",
            flexDirection: "column",
            gap: "var(--space3)",
            minHeight: 0,
            overflowY: "auto",
          }}
        >
          {empty ? (
            <Text as="div" size={3} color="color10">
              {t("invitations.empty")}
            </Text>
          ) : (
            invitations.map((invitation, i) => (
              <Fragment key={invitation.invitationId}>
                {i > 0 && <Divider />}
                <InvitationBlock
                  invitation={invitation}
                  answering={answering}
                  onAccept={onAccept}
                  onDecline={decline}
                />
              </Fragment>
            ))
          )}
        </div>
        <Divider />
        <div className="ui-dialog-buttons">
          <Button size={3} onClick={onClose}>
            {t("common.close")}
          </Button>
        </div>
      </DialogFrame>
      {naming !== null && (
        <DisplayNameDialog
          currentName=""
          title={t("settings.profile.addName")}
          onClose={onNameDialogClosed}
        />
      )}
    </>
  );
}
