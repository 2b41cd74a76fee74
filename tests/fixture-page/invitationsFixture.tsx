// The invitations dialog with a trusted, a changed and an unknown inviter and a failed accept.
import { createStore } from "../../app/state/corvel";
import { createDb } from "../../app/state/tarnlet";
import { DbProvider } from "../../app/state/tarnlet-react";
import { invitations } from "../../app/stores/features/invitationsFeature";
import { InvitationsDialog } from "../../app/sharing/InvitationsDialog";
import { invitationAcceptFailed, invitationsLoaded } from "../../app/stores/features/invitationsOps";
import type { Invitation } from "../../app/stores/features/invitationsTables";
import { initialProfileState, type ProfileStore } from "../../app/stores/session/profileStore";
import { ProfileStoreContext } from "../../app/ui/profileStoreContext";
import { Backdrop } from "./Backdrop";

const day = 24 * 60 * 60 * 1000;

function invitation(id: string, age: number, fields: Partial<Invitation>): Invitation {
  return {
    invitationId: id,
    projectId: `0190a0a0-0000-7000-8000-00000000000${id}`,
    invitedBy: `0190a0a0-0000-7000-8000-0000000000a${id}`,
    invitedByEmail: "ann@example.com",
    inviterFingerprint: "3f2a 91c0 7b44 e1d8 05af 6c39 d2e7 8b10",
    inviterTrust: "unknown",
    projectName: "Garden plans",
    inviterDisplayName: "Ann Example",
    createdAt: Date.UTC(2026, 11, 1) - age * day,
    status: "open",
    ...fields,
  };
}

function fixtureDb(unknownFirst: boolean) {
  const db = createDb({ features: { invitations } });
  db.run(invitationsLoaded, [
    invitation("1", 0, { inviterTrust: "trusted", projectName: "Family recipes" }),
    invitation("2", 1, {
      inviterTrust: "changed",
      projectName: "Trip to Lapland",
      inviterDisplayName: "Mikko Virtanen",
      invitedByEmail: "mikko@example.fi",
      inviterFingerprint: "a7d1 0c5e 44b9 f210 9e3c 6a58 1d07 c4f2",
    }),
    invitation("3", unknownFirst ? -1 : 2, {
      projectName: "Book club",
      inviterDisplayName: "Lena Berg",
      invitedByEmail: "lena@example.com",
    }),
  ]);
  db.run(invitationAcceptFailed, "3");
  return db;
}

// Nothing is stored here: the fixture page has no account behind it.
const namedProfile = createStore(
  { state: { ...initialProfileState, name: "Bo" } },
  () => ({}),
) as unknown as ProfileStore;

/** The unknown inviter's invitation as the newest, so that it shows above the list's fold. */
export function InvitationsUnknownFirstFixture() {
  return <InvitationsFixture unknownFirst />;
}

export function InvitationsFixture({ unknownFirst = false }: { unknownFirst?: boolean }) {
  return (
    <Backdrop>
      <DbProvider db={fixtureDb(unknownFirst)}>
        <ProfileStoreContext.Provider value={namedProfile}>
          <InvitationsDialog onClose={() => undefined} />
        </ProfileStoreContext.Provider>
      </DbProvider>
    </Backdrop>
  );
}
