// The pieces around the main window's screens on the fixture page: the frame with both banners
// and an accent toast with Undo over the first sync's screen, the sync error toast, the progress
// badge, the connection popover (offline, degraded, and a dot 4 px from the window's right edge)
// and the release notes dialog.
import { type ComponentType, type ReactNode, useEffect, useMemo } from "react";
import { ConnectionIndicator } from "../../app/shell/ConnectionIndicator";
import { ReleaseNotesDialog } from "../../app/shell/ReleaseNotesDialog";
import { type ShellStores, ShellStoresContext } from "../../app/shell/shellStores";
import { SyncErrorToast } from "../../app/shell/SyncErrorToast";
import { SyncProgressBadge } from "../../app/shell/SyncProgressBadge";
import type { ConnectionState } from "../../app/sync/syncStore";
import { releaseNotesUpTo } from "../../app/stores/page/releaseNotes";
import { Heading } from "../../app/ui/Text";
import { Backdrop } from "./Backdrop";
import { fixtureStores, Shell } from "./shellFixtures";
import { shellNotesStandIn } from "./shellNotesStandIn";

function BannersFixture() {
  const stores = useMemo(() => {
    const notes = shellNotesStandIn({
      isLoggedIn: true,
      clientOutdated: true,
      toast: {
        id: "t1",
        message: "Note moved",
        hasUndo: true,
        actionLabel: "Undo",
        accent: true,
        durationMs: 3_600_000,
      },
    });
    const stores = fixtureStores(true, notes, (sync) => {
      sync.operations.setReconcilePhase("notes");
      sync.operations.setNotesProgress({ hydrated: 40, total: 200 });
    });
    stores.ui().operations.setUpdateAvailable({ version: "1.0.6" });
    return stores;
  }, []);
  // Over the first sync's screen: the notes and settings screens need an open account, which the
  // fixture page does not have (drawn without one, the whole window stayed blank).
  return <Shell ready at="/syncing" stores={stores} />;
}

function InStores({ stores, children }: { stores: ShellStores; children: ReactNode }) {
  return <ShellStoresContext.Provider value={stores}>{children}</ShellStoresContext.Provider>;
}

function ErrorToastFixture() {
  return (
    <Backdrop>
      <SyncErrorToast message="Sync failed: the server did not answer." onClose={() => undefined} />
    </Backdrop>
  );
}

function ProgressBadgeFixture() {
  const stores = useMemo(() => {
    const stores = fixtureStores(true);
    const sync = stores.sync();
    sync.operations.setReconcilePhase("notes");
    sync.operations.setNotesProgress({ hydrated: 40, total: 200 });
    return stores;
  }, []);
  return (
    <Backdrop>
      <InStores stores={stores}>
        <SyncProgressBadge />
      </InStores>
    </Backdrop>
  );
}

/** A header row like the notes screen's, the dot at its right end `rightPx` from the edge. */
function ConnectionFixture({
  state,
  rightPx,
  pinned,
}: {
  state: ConnectionState;
  rightPx: number;
  pinned: boolean;
}) {
  const stores = useMemo(() => {
    const stores = fixtureStores(true);
    stores.sync().operations.setConnection(state);
    return stores;
  }, [state]);
  useEffect(() => {
    if (pinned) document.querySelector<HTMLButtonElement>(".shell-connection-button")?.click();
  }, [pinned]);
  return (
    <Backdrop>
      <InStores stores={stores}>
        <div
          style={{
            position: "fixed",
            top: 0,
            left: 0,
            right: 0,
            height: 49,
            display: "flex",
            flexDirection: "row",
            alignItems: "center",
            justifyContent: "space-between",
            padding: `0 ${rightPx}px 0 var(--space4)`,
            borderBottom: "1px solid var(--borderColor)",
            background: "var(--background)",
          }}
        >
          <Heading size={5} level={2}>
            All notes
          </Heading>
          <ConnectionIndicator />
        </div>
      </InStores>
    </Backdrop>
  );
}

function ReleaseNotesFixture() {
  return (
    <Backdrop>
      <ReleaseNotesDialog notes={releaseNotesUpTo("1.0.5")} onClose={() => undefined} />
    </Backdrop>
  );
}

export const frameFixtures: Readonly<Record<string, ComponentType>> = {
  "frame-banners": BannersFixture,
  "sync-error-toast": ErrorToastFixture,
  "sync-progress-badge": ProgressBadgeFixture,
  "connection-offline": () => <ConnectionFixture state="offline" rightPx={16} pinned />,
  "connection-degraded": () => <ConnectionFixture state="degraded" rightPx={16} pinned />,
  "connection-edge": () => <ConnectionFixture state="offline" rightPx={4} pinned={false} />,
  "release-notes-dialog": ReleaseNotesFixture,
};
