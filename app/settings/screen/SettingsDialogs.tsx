// The dialogs the settings screen places over itself: its own (display name, password, account
// deletion, release notes, bug report, the refresh's confirmation), the one a panel asked for,
// the logout and local-notebook confirmations and the import dialog.
import { useTranslation } from "react-i18next";
import { clientAppVersion } from "../../api";
import { ReleaseNotesDialog } from "../../shell/ReleaseNotesDialog";
import { useStoreValue } from "../../state/corvel-react";
import { releaseNotesUpTo } from "../../stores/page/releaseNotes";
import { ConfirmDialog } from "../../ui/ConfirmDialog";
import { DisplayNameDialog } from "../../ui/DisplayNameDialog";
import type { AccountActions } from "../account/accountActions";
import { BugReportDialog } from "../bugReport/BugReportDialog";
import { ChangePasswordDialog } from "../account/ChangePasswordDialog";
import type { DataCardStore } from "../data/dataCardStore";
import { DataImportDialog } from "../data/DataImportDialog";
import { DeleteAccountDialog } from "../account/DeleteAccountDialog";
import { LogoutConfirm } from "../account/LogoutConfirm";
import type { LogoutStore } from "../account/logoutStore";
import type { SettingsScreenStore } from "./settingsScreenStore";

export interface SettingsDialogsProps {
  screen: SettingsScreenStore;
  dataCard: DataCardStore;
  logout: LogoutStore;
  actions: AccountActions;
  name: string;
  email: string;
}

export function SettingsDialogs({ screen, dataCard, logout, actions, name, email }: SettingsDialogsProps) {
  const { t } = useTranslation();
  const dialog = useStoreValue(screen, "dialog");
  const asked = useStoreValue(screen, "confirmRequest");
  const close = () => screen.operations.close();
  return (
    <>
      {dialog === "displayName" && <DisplayNameDialog currentName={name} onClose={close} />}
      {dialog === "changePassword" && <ChangePasswordDialog actions={actions} onClose={close} />}
      {dialog === "deleteAccount" && <DeleteAccountDialog actions={actions} onClose={close} />}
      {dialog === "releaseNotes" && (
        <ReleaseNotesDialog notes={releaseNotesUpTo(clientAppVersion)} onClose={close} />
      )}
      {dialog === "bugReport" && <BugReportDialog accountEmail={email} onClose={close} />}
      {dialog === "refresh" && (
        <ConfirmDialog
          title={t("settings.data.refreshConfirmTitle")}
          message={t("settings.data.refreshConfirmMessage")}
          confirmLabel={t("settings.data.refresh")}
          onConfirm={() => void screen.operations.refresh()}
          onClose={close}
        />
      )}
      {asked && (
        <ConfirmDialog
          title={asked.title}
          message={asked.message}
          confirmLabel={asked.confirmLabel}
          onConfirm={() => screen.operations.confirmAsked()}
          onClose={() => screen.operations.dropAsked()}
        />
      )}
      <LogoutConfirm store={logout} />
      <DataImportDialog store={dataCard} />
    </>
  );
}
