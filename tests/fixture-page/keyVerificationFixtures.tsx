// The key verification views on the fixture page: the banner over a screen, the dialog with two
// people (one whose key changed), the verify dialog with its warning, and the verification toast.
import type { ComponentType, ReactNode } from "react";
import { createLocalNotebookKeys, type LocalNotebookKeys } from "../../app/crypto";
import type { AccountRepository } from "../../app/db/accountRepository";
import { AccountRepoContext } from "../../app/sharing/accountRepoContext";
import { KeyVerificationBanner } from "../../app/sharing/KeyVerificationBanner";
import { KeyVerificationDialog } from "../../app/sharing/KeyVerificationDialog";
import { VerificationToast } from "../../app/sharing/VerificationToast";
import { VerifyContactDialog } from "../../app/sharing/VerifyContactDialog";
import { createDb } from "../../app/state/tarnlet";
import { DbProvider } from "../../app/state/tarnlet-react";
import type { RekeyDeferral, RekeyHold } from "../../app/stores/appEvents";
import { projects } from "../../app/stores/projectsFeature";
import { projectsLoaded } from "../../app/stores/projectsOps";
import type { ProfileStore } from "../../app/stores/profileStore";
import { ProfileStoreContext } from "../../app/ui/profileStoreContext";
import { Heading, Text } from "../../app/ui/Text";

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
  const row = (id: string, name: string) => ({
    id,
    name,
    color: "#3b82f6",
    sort_order: 0,
    encryption_key: new Uint8Array(32),
    created_at: 1,
    updated_at: 1,
    dirty: 0,
    deleted_locally: 0,
    server_pushed_at: 1,
    meta_note_id: null,
    bootstrap_since: null,
    import_id: null,
    archived_at: null,
  });
  db.run(projectsLoaded, {
    rows: [row("p-work", "Work notes"), row("p-trips", "Trips"), row("p-garden", "Garden")],
    order: [],
  });
  return db;
}

// The dialogs store nothing here: the fixture page has no account behind it. A verification
// stays saving, so that a click shows the dialog in that state.
const fixtureProfileStore = {
  operations: { addTrustedContact: () => new Promise<void>(() => undefined) },
} as unknown as ProfileStore;

function Screen({ children }: { children: ReactNode }) {
  return (
    <div
      className="ui-root"
      style={{ minHeight: "100vh", padding: "var(--space4)", boxSizing: "border-box" }}
    >
      <Heading size={8} level={1}>
        Notes
      </Heading>
      <Text size={4} color="color10">
        The screen behind the key verification views.
      </Text>
      {children}
    </div>
  );
}

function BannerFixture() {
  return (
    <Screen>
      <KeyVerificationBanner
        deferrals={deferrals}
        holds={holds}
        onOpen={() => undefined}
        onDismiss={() => undefined}
      />
    </Screen>
  );
}

function DialogFixture() {
  return (
    <Screen>
      <DbProvider db={stateDbWithProjects()}>
        <ProfileStoreContext.Provider value={fixtureProfileStore}>
          <KeyVerificationDialog deferrals={deferrals} holds={holds} onClose={() => undefined} />
        </ProfileStoreContext.Provider>
      </DbProvider>
    </Screen>
  );
}

function VerifyFixture() {
  const [item] = deferrals;
  return (
    <Screen>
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
    </Screen>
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
    <Screen>
      <AccountRepoContext.Provider value={() => fixtureAccountRepo}>
        <VerificationToast requesterEmail="carol@example.com" onClose={() => undefined} />
      </AccountRepoContext.Provider>
    </Screen>
  );
}

export const keyVerificationFixtures: Readonly<Record<string, ComponentType>> = {
  "key-verification-banner": BannerFixture,
  "key-verification-dialog": DialogFixture,
  "verify-contact-dialog": VerifyFixture,
  "verification-toast": ToastFixture,
};
