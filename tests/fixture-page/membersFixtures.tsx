// The invite dialog in each step and mode and the members dialog as owner and as member with both
// confirmations, over scripted server answers: the fixture page has no account or server behind it.
import type { ComponentType } from "react";
import type { ProjectMembers, UserLookup } from "../../app/api/api-types";
import { HttpError } from "../../app/api/errors";
import { buildPublicKeyBundle } from "../../app/crypto";
import { publicKeyFingerprint } from "../../app/crypto/fingerprint";
import { InviteMemberDialog } from "../../app/sharing/InviteMemberDialog";
import { MembersDialog } from "../../app/sharing/MembersDialog";
import { SharingServicesContext, type SharingServices } from "../../app/sharing/sharingServices";
import { createStore } from "../../app/state/corvel";
import { createDb } from "../../app/state/tarnlet";
import { DbProvider } from "../../app/state/tarnlet-react";
import { invitations } from "../../app/stores/features/invitationsFeature";
import { initialProfileState, type ProfileStore } from "../../app/stores/session/profileStore";
import { projects } from "../../app/stores/features/projectsFeature";
import { projectRow } from "../../app/stores/features/projectRowSupport";
import { ProfileStoreContext } from "../../app/ui/profileStoreContext";
import { Backdrop } from "./Backdrop";
import { longContactAddress } from "./fixtureAddresses";

const projectId = "0190a0a0-0000-7000-8000-0000000000f1";
const ann = "0190a0a0-0000-7000-8000-0000000000a1";
const bo = "0190a0a0-0000-7000-8000-0000000000b2";
const mikko = "0190a0a0-0000-7000-8000-0000000000c3";

// Every address the dialog looks up has this key; the contacts hold its fingerprint (unchanged)
// or another one (changed).
const bundle = buildPublicKeyBundle(new Uint8Array(32).fill(7));
const fingerprint = publicKeyFingerprint(bundle);

const members: ProjectMembers = {
  members: [
    { user_id: ann, email: "ann@example.com", is_owner: true },
    { user_id: bo, email: "bo.lindqvist@example.org", is_owner: false },
    { user_id: mikko, email: "mikko.virtanen@example.fi", is_owner: false },
  ],
  invitations: [
    {
      invitation_id: "0190a0a0-0000-7000-8000-0000000000e1",
      invitee_user_id: "0190a0a0-0000-7000-8000-0000000000d4",
      invitee_email: "lena@example.com",
      invited_by_email: "ann@example.com",
    },
  ],
};

const never = () => new Promise<never>(() => undefined);

function services(currentUserId: string): SharingServices {
  return {
    api: () => ({
      lookupUser: async (email: string): Promise<UserLookup> => {
        if (!email.includes("@")) throw new HttpError("user not found", 404);
        return { user_id: mikko, public_key: bundle };
      },
      sendVerificationNudge: async () => undefined,
      createInvitation: never,
      getProjectMembers: async () => members,
      transferProjectOwner: never,
      removeMember: never,
      deleteInvitation: never,
    }),
    // Sending stays on its step: the account is never read.
    accountRepo: () => ({ get: never, getDataKey: () => null }),
    projectsRepo: () => ({ getById: never }),
    currentUserId: () => currentUserId,
    isLocalOnly: () => false,
  };
}

const profile = createStore(
  {
    state: {
      ...initialProfileState,
      name: "Ann",
      trustedContacts: [
        { userId: mikko, email: "mikko.virtanen@example.fi", fingerprint, verifiedAt: 2 },
        {
          userId: bo,
          email: longContactAddress,
          fingerprint: "0000 1111 2222 3333 4444 5555 6666 7777",
          verifiedAt: 1,
        },
      ],
    },
    projectProfiles: new Map([
      [
        projectId,
        [
          { userId: ann, name: "Ann Example", projectOrder: [] },
          { userId: bo, name: "Bo Lindqvist", projectOrder: [] },
        ],
      ],
    ]),
  },
  () => ({
    ensureProjectProfiles: { type: "async", concurrency: "deduplicate", execute: async () => undefined },
  }),
) as unknown as ProfileStore;

function Frame({ user, children }: { user: string; children: React.ReactNode }) {
  return (
    <Backdrop>
      <DbProvider db={createDb({ features: { projects, invitations } })}>
        <ProfileStoreContext.Provider value={profile}>
          <SharingServicesContext.Provider value={services(user)}>{children}</SharingServicesContext.Provider>
        </ProfileStoreContext.Provider>
      </DbProvider>
    </Backdrop>
  );
}

function InviteFixture() {
  return (
    <Frame user={ann}>
      <InviteMemberDialog
        projectId={projectId}
        projectName="Garden plans"
        onInvited={() => undefined}
        onClose={() => undefined}
      />
    </Frame>
  );
}

function membersFixture(user: string): ComponentType {
  return function MembersFixture() {
    return (
      <Frame user={user}>
        <MembersDialog
          project={{ ...projectRow(projectId, "Garden plans"), status: "saved" }}
          onClose={() => undefined}
        />
      </Frame>
    );
  };
}

export const membersFixtures: Readonly<Record<string, ComponentType>> = {
  "invite-dialog": InviteFixture,
  "members-owner": membersFixture(ann),
  "members-member": membersFixture(bo),
};
