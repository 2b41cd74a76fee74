// The members of a project that exists on the server and its pending invitations; its owner makes
// another member the owner, removes members, cancels invitations and invites. A project that has
// not reached the server yet has no members to show.
import "./sharing.css";
import { Fragment, useEffect } from "react";
import { useTranslation } from "react-i18next";
import { useScopedStore, useStoreValue } from "../state/corvel-react";
import { useQuery } from "../state/tarnlet-react";
import { projectsTable, type Project } from "../stores/features/projectsTables";
import { useProfileProjectOwners } from "../stores/features/useProfileProjectOwners";
import { useQueryChange } from "../stores/features/useQueryChange";
import { Button } from "../ui/Button";
import { ConfirmDialog } from "../ui/ConfirmDialog";
import { DialogFrame } from "../ui/DialogFrame";
import { Divider } from "../ui/Divider";
import { MarkupText, type MarkupKey } from "../ui/MarkupText";
import { useProfileStore } from "../ui/profileStoreContext";
import { Text } from "../ui/Text";
import { FailureLine } from "./FailureLine";
import { useInvitationsLoaded } from "./invitationsHooks";
import { InviteMemberDialog } from "./InviteMemberDialog";
import {
  actionRunning,
  createMembersFlow,
  type Member,
  type MembersFlow,
  type MembersState,
} from "./membersFlow";
import { useSharingServices } from "./sharingServices";

export interface MembersDialogProps {
  project: Project;
  onClose: () => void;
}

export function MembersDialog({ project: opened, onClose }: MembersDialogProps) {
  const { t } = useTranslation();
  const services = useSharingServices();
  const project = useQuery(projectsTable.get(opened.id)) ?? opened;
  const pushed = project.server_pushed_at !== null;
  const flow = useScopedStore(() => createMembersFlow(opened.id, services), [opened.id, services]);
  const state = useStoreValue(flow, "members");
  const currentUserId = services.currentUserId() ?? null;
  const { ownerNames } = useProfileProjectOwners([opened.id], useProfileStore(), currentUserId);
  const shownName = (member: Member) => ownerNames.get(member.user_id) ?? member.email;
  const isOwner = state.members.some((m) => m.user_id === currentUserId && m.is_owner);

  const load = () => void flow.operations.load().promise.catch(() => undefined);
  // The first load shows the loading text; later ones (row changes, invitations loaded) do not.
  useEffect(() => {
    if (pushed) load();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [pushed, flow]);
  useQueryChange(projectsTable.get(opened.id), () => {
    if (pushed) load();
  });
  useInvitationsLoaded(() => {
    if (pushed) load();
  });

  const ops = flow.operations;
  const overlayOpen = state.confirmRemove !== null || state.confirmTransfer !== null || state.inviting;
  const confirmMessage = (key: MarkupKey, member: Member) => (
    <MarkupText
      i18nKey={key}
      values={{ name: shownName(member), project: project.name }}
      components={{ b: <b className="members-confirm-name" /> }}
    />
  );

  return (
    <>
      <DialogFrame
        title={t("members.title", { project: project.name })}
        width={440}
        panelStyle={{ maxHeight: "70vh" }}
        onClose={() => {
          if (!overlayOpen) onClose();
        }}
      >
        <FailureLine failure={state.error} />
        {!pushed ? (
          <Text as="div" size={3} color="color10">
            {services.isLocalOnly() ? t("members.localNotebook") : t("members.notSynced")}
          </Text>
        ) : state.loading ? (
          <Text as="div" size={3} color="color10">
            {t("common.loading")}
          </Text>
        ) : (
          <MemberLists
            flow={flow}
            state={state}
            isOwner={isOwner}
            currentUserId={currentUserId}
            shownName={shownName}
          />
        )}
        <div className="ui-dialog-buttons">
          {pushed && isOwner && (
            <Button size={3} variant="active" onClick={() => ops.setInviting(true)}>
              {t("members.inviteMember")}
            </Button>
          )}
          <Button size={3} onClick={onClose}>
            {t("common.close")}
          </Button>
        </div>
      </DialogFrame>
      {state.confirmRemove !== null && (
        <ConfirmDialog
          title={t("members.removeTitle")}
          message={confirmMessage("members.removeConfirm", state.confirmRemove)}
          confirmLabel={t("common.remove")}
          width={380}
          onConfirm={() => void ops.remove(state.confirmRemove!).promise.catch(() => undefined)}
          onClose={() => ops.askRemove(null)}
        />
      )}
      {state.confirmTransfer !== null && (
        <ConfirmDialog
          title={t("members.transferTitle")}
          message={confirmMessage("members.transferConfirm", state.confirmTransfer)}
          confirmLabel={t("members.transfer")}
          width={380}
          onConfirm={() => void ops.transfer(state.confirmTransfer!).promise.catch(() => undefined)}
          onClose={() => ops.askTransfer(null)}
        />
      )}
      {state.inviting && (
        <InviteMemberDialog
          projectId={project.id}
          projectName={project.name}
          onInvited={load}
          onClose={() => ops.setInviting(false)}
        />
      )}
    </>
  );
}

interface MemberListsProps {
  flow: MembersFlow;
  state: MembersState;
  isOwner: boolean;
  currentUserId: string | null;
  shownName: (member: Member) => string;
}

function MemberLists({ flow, state, isOwner, currentUserId, shownName }: MemberListsProps) {
  const { t } = useTranslation();
  const ops = flow.operations;
  const running = actionRunning(state);
  return (
    <div className="members-list" data-members-list="">
      {state.members.map((member, i) => (
        <Fragment key={member.user_id}>
          {i > 0 && <Divider />}
          <div className="members-row" data-member-id={member.user_id}>
            <div className="members-row-text">
              <Text as="div" size={3} weight={600}>
                {shownName(member)}
                {member.user_id === currentUserId && ` ${t("members.you")}`}
                {member.is_owner && <span className="members-badge">{t("members.owner")}</span>}
              </Text>
              <Text as="div" size={2} color="color10">
                {member.email}
              </Text>
            </div>
            {isOwner && member.user_id !== currentUserId && (
              <>
                <Button size={2.5} disabled={running} onClick={() => ops.askTransfer(member)}>
                  {state.transferringId === member.user_id
                    ? t("members.transferring")
                    : t("members.makeOwner")}
                </Button>
                <Button size={2.5} variant="red" disabled={running} onClick={() => ops.askRemove(member)}>
                  {state.busyId === member.user_id ? t("members.removing") : t("common.remove")}
                </Button>
              </>
            )}
          </div>
        </Fragment>
      ))}
      {state.invitations.length > 0 && (
        <>
          <Divider />
          <Text as="div" size={2} weight={600} color="color11">
            {t("members.pendingInvitations")}
          </Text>
          {state.invitations.map((invitation) => (
            <div
              key={invitation.invitation_id}
              className="members-row"
              data-invitation-id={invitation.invitation_id}
            >
              <div className="members-row-text">
                <Text as="div" size={3}>
                  {invitation.invitee_email}
                </Text>
                <Text as="div" size={2} color="color10">
                  {t("members.invitedBy", { email: invitation.invited_by_email })}
                </Text>
              </div>
              {isOwner && (
                <Button
                  size={2.5}
                  disabled={state.busyId !== null}
                  onClick={() =>
                    void ops.cancelInvitation(invitation.invitation_id).promise.catch(() => undefined)
                  }
                >
                  {state.busyId === invitation.invitation_id ? t("members.cancelling") : t("common.cancel")}
                </Button>
              )}
            </div>
          ))}
        </>
      )}
    </div>
  );
}
