// The owner invites someone to a project: the invitee is looked up by e-mail (or picked among the
// verified contacts), their key's fingerprint is shown for comparison (or confirmed unchanged for a
// verified contact), and the invitation is then sealed, signed and sent.
import "./sharing.css";
import { useLayoutEffect, useRef } from "react";
import { useTranslation } from "react-i18next";
import { useScopedStore, useStoreValue } from "../state/corvel-react";
import { AddressText } from "../ui/AddressText";
import { Button } from "../ui/Button";
import { DialogFrame } from "../ui/DialogFrame";
import { DisplayNameDialog } from "../ui/DisplayNameDialog";
import { Divider } from "../ui/Divider";
import { useProfileStore } from "../ui/profileStoreContext";
import { Spinner } from "../ui/Spinner";
import { Text } from "../ui/Text";
import { TextField } from "../ui/TextField";
import { FailureLine } from "./FailureLine";
import { FingerprintBox } from "./FingerprintBox";
import { createInviteFlow, type InviteFlow, type InviteState } from "./inviteFlow";
import { useSharingServices } from "./sharingServices";

export interface InviteMemberDialogProps {
  projectId: string;
  projectName: string;
  onInvited: () => void;
  onClose: () => void;
}

export function InviteMemberDialog(props: InviteMemberDialogProps) {
  const { t } = useTranslation();
  const services = useSharingServices();
  const profile = useProfileStore();
  // The flow calls whatever callbacks the latest render was given.
  const latest = useRef(props);
  useLayoutEffect(() => {
    latest.current = props;
  });
  const flow = useScopedStore(
    () =>
      createInviteFlow({
        projectId: props.projectId,
        projectName: props.projectName,
        services,
        profile,
        onInvited: () => latest.current.onInvited(),
        onClose: () => latest.current.onClose(),
      }),
    [props.projectId, props.projectName, services, profile],
  );
  const state = useStoreValue(flow, "invite");
  const field = useRef<HTMLInputElement>(null);

  return (
    <>
      <DialogFrame
        title={t("invite.title", { project: props.projectName })}
        width={400}
        onClose={props.onClose}
        onOpenAutoFocus={(event) => {
          if (field.current === null) return;
          event.preventDefault();
          field.current.focus();
        }}
      >
        {state.step === "email" && (
          <EmailStep flow={flow} state={state} field={field} onClose={props.onClose} />
        )}
        {state.step === "verify" && <VerifyStep flow={flow} state={state} onClose={props.onClose} />}
        {state.step === "sending" && (
          <div
            style={{
              display: "flex",
              alignItems: "center",
              justifyContent: "center",
              gap: "var(--space2)",
              padding: "var(--space3) 0",
            }}
          >
            <Spinner size={16} />
            <Text size={3} color="color11">
              {t("invite.sending")}
            </Text>
          </div>
        )}
      </DialogFrame>
      {state.naming && (
        <DisplayNameDialog
          currentName=""
          title={t("settings.profile.addName")}
          onClose={() => flow.operations.nameDialogClosed()}
        />
      )}
    </>
  );
}

interface StepProps {
  flow: InviteFlow;
  state: InviteState;
  onClose: () => void;
}

function EmailStep({
  flow,
  state,
  field,
  onClose,
}: StepProps & { field: React.RefObject<HTMLInputElement | null> }) {
  const { t } = useTranslation();
  const contacts = useStoreValue(useProfileStore(), "state", (s) => s.trustedContacts);
  const ops = flow.operations;
  const lookUp = () => void ops.lookUp().promise.catch(() => undefined);
  return (
    <>
      {contacts.length > 0 && (
        <>
          <Text as="div" size={2} weight={600} color="color11">
            {t("invite.verifiedContactsHeading")}
          </Text>
          <div className="invite-contacts" data-verified-contacts="">
            {contacts.map((contact) => (
              <button
                key={contact.userId}
                type="button"
                className="ui-row-button invite-contact ui-text ui-body-3"
                title={contact.email}
                onClick={() => void ops.pickContact(contact).promise.catch(() => undefined)}
              >
                {contact.email}
              </button>
            ))}
          </div>
          <Divider />
        </>
      )}
      <Text as="div" size={3} color="color11">
        {t("invite.emailPrompt")}
      </Text>
      <TextField
        ref={field}
        value={state.email}
        onChange={(e) => ops.setEmail(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            lookUp();
          }
        }}
        placeholder={t("invite.emailPlaceholder")}
        autoCorrect="off"
        autoCapitalize="off"
        spellCheck={false}
        autoComplete="off"
      />
      <FailureLine failure={state.error} />
      <div className="ui-dialog-buttons">
        <Button size={3} onClick={onClose}>
          {t("common.cancel")}
        </Button>
        <Button size={3} variant="active" disabled={state.email.trim() === ""} onClick={lookUp}>
          {t("invite.lookUp")}
        </Button>
      </div>
    </>
  );
}

function VerifyStep({ flow, state, onClose }: StepProps) {
  const { t } = useTranslation();
  const email = state.email.trim();
  return (
    <>
      {state.mode === "changed" && (
        <Text as="div" size={3} color="red10">
          <AddressText i18nKey="invite.keyChangedWarning" values={{ email }} />
        </Text>
      )}
      {state.mode === "trusted" && (
        <Text as="div" size={3} color="green10">
          <AddressText i18nKey="invite.unchangedVerified" values={{ email }} />
        </Text>
      )}
      {state.mode === "manual" && (
        <Text as="div" size={3} color="color11">
          <AddressText i18nKey="invite.verifyFingerprint" values={{ email }} />
        </Text>
      )}
      {state.mode !== "trusted" && <FingerprintBox text={state.fingerprint} />}
      <FailureLine failure={state.error} />
      <div className="ui-dialog-buttons">
        <Button size={3} onClick={onClose}>
          {t("common.cancel")}
        </Button>
        <Button
          size={3}
          variant="active"
          onClick={() => void flow.operations.send().promise.catch(() => undefined)}
        >
          {t("invite.confirmAndSend")}
        </Button>
      </div>
    </>
  );
}
