// The screens of the main window by path, in the frame every screen shares, with the window-wide
// shortcuts and the zoom binding. A path that names no screen falls to the fallback target.
import type { ReactNode } from "react";
import { Navigate, Route, Routes } from "react-router";
import { NotesScreen } from "../notes/screen/NotesScreen";
import { SettingsScreen } from "../settings/screen/SettingsScreen";
import { useStoreValue } from "../state/corvel-react";
import { ConnectionIndicator } from "./ConnectionIndicator";
import { fallbackTarget, firstSyncRunning } from "./fallbackTarget";
import { LoginScreen } from "./LoginScreen";
import { OutdatedBanner } from "./OutdatedBanner";
import { RegisterScreen } from "./RegisterScreen";
import { ReleaseNotesPopup } from "./ReleaseNotesPopup";
import { useShellStores } from "./shellStores";
import { Sidebar } from "./Sidebar";
import { SyncingScreen } from "./SyncingScreen";
import { ToastHost } from "./ToastHost";
import { UpdateBanner } from "./UpdateBanner";
import { useGlobalShortcuts } from "./useGlobalShortcuts";
import { useWebviewZoom } from "./useWebviewZoom";

// The sidebar beside the screen.
function SidebarLayout({ children }: { children?: ReactNode }) {
  return (
    <div className="shell-row">
      <Sidebar />
      <div className="shell-column">{children}</div>
    </div>
  );
}

export function AppRoutes() {
  const stores = useShellStores();
  const loggedIn = useStoreValue(stores.notes(), "isLoggedIn");
  const reconcile = useStoreValue(stores.sync(), "reconcile");
  useGlobalShortcuts();
  useWebviewZoom();
  const target = fallbackTarget(loggedIn, reconcile);
  // Top to bottom: the banners (outdated client, update), then the area of the toasts and the
  // current screen; the release notes join while logged in and no first sync runs.
  return (
    <div className="shell-frame ui-root">
      <OutdatedBanner />
      <UpdateBanner />
      <div className="shell-area">
        <ToastHost />
        <Routes>
          <Route path="/login" element={<LoginScreen />} />
          <Route path="/register" element={<RegisterScreen />} />
          <Route path="/syncing" element={<SyncingScreen />} />
          <Route
            path="/notes"
            element={
              <SidebarLayout>
                <NotesScreen status={<ConnectionIndicator />} />
              </SidebarLayout>
            }
          />
          <Route
            path="/settings"
            element={
              <SidebarLayout>
                <SettingsScreen />
              </SidebarLayout>
            }
          />
          <Route path="*" element={<Navigate to={target} replace />} />
        </Routes>
      </div>
      {loggedIn && !firstSyncRunning(reconcile) && <ReleaseNotesPopup />}
    </div>
  );
}
