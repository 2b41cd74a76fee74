// This folder is the settings screen itself: the screen, its store and services, the dialogs it
// places over itself, the card frames and pickers its panels share, the shared style sheet
// (settings.css) and the test support that mounts the screen or signs a page in.
//
// The page of "/settings": the preferences (theme, zoom, language), the account's identity and
// storage, the devices, the data actions, the developer panel, About, the licences, the security
// actions and logging out. Everything that needs a server account is left out of a local notebook.
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import { clientAppVersion } from "../../api";
import { FingerprintDisplay } from "../../sharing/FingerprintDisplay";
import { useShellStores } from "../../shell/shellStores";
import { useScopedStore, useStoreValue } from "../../state/corvel-react";
import { Button } from "../../ui/Button";
import { ProfileStoreContext } from "../../ui/profileStoreContext";
import { Text } from "../../ui/Text";
import { AboutPanel } from "../about/AboutPanel";
import { createDataCardStore } from "../data/dataCardStore";
import { DataSection, reconcileBusy } from "../data/DataSection";
import { DevToolsPanel } from "../devTools/DevToolsPanel";
import { LicensesList } from "../about/LicensesList";
import { LocalNotebookCard } from "../account/LocalNotebookCard";
import { createLogoutStore } from "../account/logoutStore";
import { LanguagePicker, ThemePicker } from "./PreferencePickers";
import { ProfileCard } from "../account/ProfileCard";
import { SessionsPanel } from "../account/SessionsPanel";
import { SettingsCard } from "./SettingsCard";
import { SettingsDialogs } from "./SettingsDialogs";
import { createSettingsScreenStore } from "./settingsScreenStore";
import { useSettingsServices } from "./settingsServices";
import { StorageCard } from "../account/StorageCard";
import { ZoomControl } from "./ZoomControl";
import "./settings.css";

function SectionTitle({ children }: { children: string }) {
  return (
    <Text size={4} weight={600}>
      {children}
    </Text>
  );
}

export function SettingsScreen() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const services = useSettingsServices();
  const stores = useShellStores();
  const profileStore = stores.sidebar.profile();
  const profile = useStoreValue(profileStore, "state");
  const localOnly = useStoreValue(stores.notes(), "isLocalOnly");
  const settings = useStoreValue(stores.settings(), "state");
  const ui = stores.ui();
  const zoom = useStoreValue(ui, "zoomFactor");
  const debugVisible = useStoreValue(ui, "debugVisible");
  const busy = reconcileBusy(useStoreValue(stores.sync(), "reconcile"));

  const dataCard = useScopedStore(() => createDataCardStore(services.dataCard), [services.dataCard]);
  const logout = useScopedStore(
    () => createLogoutStore(services.accountActions, (path) => void navigate(path)),
    [services.accountActions],
  );
  const screen = useScopedStore(
    () =>
      createSettingsScreenStore({
        engine: services.engine,
        showError: (text) => dataCard.operations.showError(text),
      }),
    [services.engine, dataCard],
  );
  const open = screen.operations.open;
  const settingsOps = stores.settings().operations;

  return (
    <ProfileStoreContext.Provider value={profileStore}>
      <div className="settings-screen always-visible-scrollbar">
        <div className="settings-screen-content">
          <Text as="div" size={6} weight={600} role="heading" aria-level={1}>
            {t("settings.title")}
          </Text>
          {localOnly ? (
            <LocalNotebookCard
              onCreateAccount={() => void navigate("/register")}
              onDelete={() => logout.operations.startNotebookDeletion()}
            />
          ) : (
            <ProfileCard
              name={profile.name}
              email={profile.email}
              onEditProfile={() => open("displayName")}
            />
          )}
          <StorageCard
            bytesUsed={profile.storageBytesUsed}
            bytesLimit={profile.storageBytesLimit}
            noteCount={profile.noteCount}
          />
          <SettingsCard>
            <SectionTitle>{t("settings.appearance.title")}</SectionTitle>
            <ThemePicker value={settings.themePref} onChange={(v) => void settingsOps.setThemePref(v)} />
            <ZoomControl
              value={zoom}
              onZoomIn={() => ui.operations.zoomIn()}
              onZoomOut={() => ui.operations.zoomOut()}
              onReset={() => ui.operations.resetZoom()}
            />
          </SettingsCard>
          <SettingsCard>
            <SectionTitle>{t("settings.language.title")}</SectionTitle>
            <LanguagePicker value={settings.langPref} onChange={(v) => void settingsOps.setLangPref(v)} />
          </SettingsCard>
          {!localOnly && profile.fingerprint !== "" && (
            <SettingsCard>
              <SectionTitle>{t("settings.verification.title")}</SectionTitle>
              <Text size={2} color="color11">
                {t("settings.verification.description")}
              </Text>
              <div className="settings-fingerprint">
                <FingerprintDisplay text={profile.fingerprint} />
              </div>
            </SettingsCard>
          )}
          {!localOnly && <SessionsPanel confirm={(request) => screen.operations.ask(request)} />}
          <DataSection
            store={dataCard}
            refresh={localOnly ? undefined : { busy, onRefresh: () => open("refresh") }}
          />
          {debugVisible && <DevToolsPanel />}
          <AboutPanel
            version={clientAppVersion}
            onShowReleaseNotes={() => open("releaseNotes")}
            onOpenUrl={services.openUrl}
            onReportBug={localOnly ? undefined : () => open("bugReport")}
          />
          <LicensesList packages={services.packages()} onOpenUrl={services.openUrl} />
          {!localOnly && (
            <>
              <SettingsCard>
                <SectionTitle>{t("settings.security.title")}</SectionTitle>
                <Button size={3} onClick={() => open("changePassword")}>
                  {t("settings.security.changePassword")}
                </Button>
                <Button size={3} onClick={() => open("deleteAccount")}>
                  <span className="settings-danger-label">{t("settings.deleteAccount.title")}</span>
                </Button>
              </SettingsCard>
              <Button size={3} className="settings-logout" onClick={() => logout.operations.start()}>
                {t("common.logOut")}
              </Button>
            </>
          )}
        </div>
      </div>
      <SettingsDialogs
        screen={screen}
        dataCard={dataCard}
        logout={logout}
        actions={services.accountActions}
        name={profile.name}
        email={profile.email}
      />
    </ProfileStoreContext.Provider>
  );
}
