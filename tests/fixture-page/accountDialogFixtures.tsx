// Fixtures of the Data card's import dialog and the account dialogs, over scripted session
// answers (the fixture page has no account or server behind it).
import type { ComponentType } from "react";
import { MemoryRouter } from "react-router";
import type { AccountActions } from "../../app/settings/account/accountActions";
import { ChangePasswordDialog } from "../../app/settings/account/ChangePasswordDialog";
import { DeleteAccountDialog } from "../../app/settings/account/DeleteAccountDialog";
import { ImportDialog } from "../../app/settings/data/ImportDialog";
import { createLogoutStore } from "../../app/settings/account/logoutStore";
import { LogoutConfirm } from "../../app/settings/account/LogoutConfirm";
import { Backdrop } from "./Backdrop";

const never = () => new Promise<never>(() => {});
const actions = (blocking: { id: string; name: string }[]): AccountActions => ({
  submitPasswordChange: never,
  listOwnedSharedProjects: async () => blocking,
  deleteAccountAndData: never,
  getPendingSummary: async () => ({ notes: 3, projects: 0, attachments: 1 }),
  logoutAccount: async () => {},
  pushAndWait: async () => {},
});

function ImportFixture() {
  return (
    <Backdrop>
      <ImportDialog
        manifest={{
          version: 2,
          exported_at: "2026-03-07T10:00:00.000Z",
          projects: [
            { name: null, color: null, noteCount: 42, attachmentCount: 3 },
            { name: "Garden", color: "#2f9e44", noteCount: 12, attachmentCount: 0 },
            { name: "Trips", color: "#1c7ed6", noteCount: 1, attachmentCount: 1 },
          ],
        }}
        onImport={never}
        onClose={() => undefined}
      />
    </Backdrop>
  );
}

const logoutStore = createLogoutStore(actions([]), () => undefined);
logoutStore.operations.start();
logoutStore.operations.setDeleteLocalData(true);

function LogoutFixture() {
  return (
    <Backdrop>
      <LogoutConfirm store={logoutStore} />
    </Backdrop>
  );
}

function ChangePasswordFixture() {
  return (
    <MemoryRouter>
      <Backdrop>
        <ChangePasswordDialog onClose={() => undefined} actions={actions([])} />
      </Backdrop>
    </MemoryRouter>
  );
}

const blocked = actions([
  { id: "p1", name: "Family" },
  { id: "p2", name: "Book club" },
]);
const ready = actions([]);

export const accountDialogFixtures: Readonly<Record<string, ComponentType>> = {
  "import-dialog": ImportFixture,
  "logout-confirm": LogoutFixture,
  "change-password-dialog": ChangePasswordFixture,
  "delete-account-blocked": () => (
    <Backdrop>
      <DeleteAccountDialog onClose={() => undefined} actions={blocked} />
    </Backdrop>
  ),
  "delete-account-ready": () => (
    <Backdrop>
      <DeleteAccountDialog onClose={() => undefined} actions={ready} />
    </Backdrop>
  ),
};
