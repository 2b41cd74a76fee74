// The key verification views on the fixture page: the banner over a screen, the dialog with two
// people (one whose key changed), the verify dialog with its warning, and the verification toast.
import type { ComponentType } from "react";
import { createLocalNotebookKeys, type LocalNotebookKeys } from "../../app/crypto";
import type { AccountRepository } from "../../app/db/accountRepository";
import { AccountRepoContext } from "../../app/sharing/accountRepoContext";
import { KeyVerificationBanner } from "../../app/sharing/KeyVerificationBanner";
import { KeyVerificationDialog } from "../../app/sharing/KeyVerificationDialog";
import { VerificationToast } from "../../app/sharing/VerificationToast";
import { VerifyContactDialog } from "../../app/sharing/VerifyContactDialog";
import { createDb } from "../../app/state/tarnlet";
import { DbProvider } from "../../app/state/tarnlet-react";
import type { RekeyDeferral, RekeyHold } from "../../app/sync/appEvents";
import { projects } from "../../app/stores/features/projectsFeature";
import { projectRow } from "../../app/stores/features/projectRowSupport";
import { projectsLoaded } from "../../app/stores/features/projectsOps";
import type { ProfileStore } from "../../app/stores/session/profileStore";
import { ProfileStoreContext } from "../../app/ui/profileStoreContext";
import { Backdrop } from "./Backdrop";

const deferrals: RekeyDeferral[] = [
  {
    projectId: "p-work",
    signerUserId: "u-ann",
    signerEmail: "ann.example@example.com",
    signerFingerprint: "3f9a 0c41 b7e2 5d18 9a6c e04f 21b3 7d95",
    reason: "changed",
  },
  {
    projectId: "p-trips",
    signerUserId: "u-ann",
    signerEmail: "ann.example@example.com",
    signerFingerprint: "3f9a 0c41 b7e2 5d18 9a6c e04f 21b3 7d95",
    reason: "unknown",
  },
];
const holds: RekeyHold[] = [
  {
    projectId: "p-garden",
    unverifiedRecipients: [
      { userId: "u-bob", email: "bob@example.org", fingerprint: "88c0 1e7f 42d9 a3b6 05e1 f7c2 6b48 d01a" },
    ],
  },
];

function stateDbWithProjects() {
  const db = createDb({ features: { projects } });
  db.run(projectsLoaded, {
    rows: [
      projectRow("p-work", "Work notes"),
      projectRow("p-trips", "Trips"),
      projectRow("p-garden", "Garden"),
    ],
    order: [],
  });
  return db;
}

// The dialogs store nothing here: the fixture page has no account behind it. A verification
// stays saving, so that a click shows the dialog in that state.
const fixtureProfileStore = {
  operations: { addTrustedContact: () => new Promise<void>(() => undefined) },
} as unknown as ProfileStore;

function BannerFixture() {
  return (
    <Backdrop>
      <KeyVerificationBanner
        deferrals={deferrals}
        holds={holds}
        onOpen={() => undefined}
        onDismiss={() => undefined}
      />
    </Backdrop>
  );
}

function DialogFixture() {
  return (
    <Backdrop>
      <DbProvider db={stateDbWithProjects()}>
        <ProfileStoreContext.Provider value={fixtureProfileStore}>
          <KeyVerificationDialog deferrals={deferrals} holds={holds} onClose={() => undefined} />
        </ProfileStoreContext.Provider>
      </DbProvider>
    </Backdrop>
  );
}

function VerifyFixture() {
  const [item] = deferrals;
  return (
    <Backdrop>
      <ProfileStoreContext.Provider value={fixtureProfileStore}>
        <VerifyContactDialog
          userId={item!.signerUserId}
          email={item!.signerEmail}
          fingerprint={item!.signerFingerprint}
          titleKey="keyVerification.verifyOwnerTitle"
          bodyKey="keyVerification.verifyOwnerBody"
          changed
          onVerified={() => undefined}
          onClose={() => undefined}
        />
      </ProfileStoreContext.Provider>
    </Backdrop>
  );
}

// An open local notebook's account as the toast reads it: fresh keys, the data key in memory.
let held: LocalNotebookKeys | undefined;
const fixtureAccountRepo = {
  async get() {
    held ??= await createLocalNotebookKeys();
    return { encrypted_keypair_seed: held.encryptedKeypairSeed };
  },
  getDataKey: () => held?.dataKey ?? null,
} as unknown as AccountRepository;

function ToastFixture() {
  return (
    <Backdrop>
      <AccountRepoContext.Provider value={() => fixtureAccountRepo}>
        <VerificationToast requesterEmail="carol@example.com" onClose={() => undefined} />
      </AccountRepoContext.Provider>
    </Backdrop>
  );
}

export const keyVerificationFixtures: Readonly<Record<string, ComponentType>> = {
  "key-verification-banner": BannerFixture,
  "key-verification-dialog": DialogFixture,
  "verify-contact-dialog": VerifyFixture,
  "verification-toast": ToastFixture,
};
