// The sidebar beside an empty screen: expanded with the archived section open and the invitations
// and key verification entries, collapsed, with the project menu open, the new-project dialog and
// the leave question. The stores are stand-ins; the state database is the real one.
import { useMemo } from "react";
import { MemoryRouter } from "react-router";
import "../../app/shell/styles.css";
import { AppThemeProvider } from "../../app/shell/AppThemeProvider";
import { LanguageProvider } from "../../app/shell/LanguageProvider";
import { ShellStoresContext } from "../../app/shell/shellStores";
import { SidebarView } from "../../app/shell/Sidebar";
import { createSidebarState, type SidebarState } from "../../app/shell/sidebarState";
import { sampleInvitation, sidebarShellStores, sidebarStateDb } from "../../app/shell/sidebarTestSupport";
import { invitationsLoaded } from "../../app/stores/features/invitationsOps";
import { DbProvider } from "../../app/state/tarnlet-react";
import { projectRow } from "../../app/stores/features/projectRowSupport";
import { projectsLoaded, selectProject } from "../../app/stores/features/projectsOps";

const colours = ["#3b82f6", "#22c55e", "#f97316", "#a855f7", "#ec4899"];
const names = ["Work", "Garden plans", "Trip to Lapland with the whole family", "Book club", "Recipes"];

function fixtureDb() {
  const db = sidebarStateDb();
  const rows = names.map((name, i) => ({
    ...projectRow(`p${i}`, name),
    color: colours[i]!,
    created_at: i + 1,
    archived_at: i >= 3 ? 1000 + i : null,
  }));
  db.run(projectsLoaded, { rows, order: ["p1", "p0", "p2"] });
  db.run(selectProject, "p1");
  db.run(invitationsLoaded, [sampleInvitation, { ...sampleInvitation, invitationId: "i2" }]);
  return db;
}

function SidebarFixture({
  collapsed = false,
  preset = {},
}: {
  collapsed?: boolean;
  preset?: Partial<SidebarState>;
}) {
  const { stores, db, state } = useMemo(() => {
    const params = new URLSearchParams(location.search);
    const made = sidebarShellStores({
      reminderCount: 3,
      members: { p0: 2 },
      settingsFile: (key) => (key === "theme" ? params.get("scheme") : params.get("lang")) ?? undefined,
    });
    made.keyVerification.operations.setDeferrals([
      {
        projectId: "p0",
        signerUserId: "ann",
        signerEmail: "ann@example.com",
        signerFingerprint: "aa",
        reason: "changed",
      },
    ]);
    made.keyVerification.operations.dismissBanner();
    if (collapsed) made.ui.operations.toggleSidebar();
    const db = fixtureDb();
    const state = createSidebarState({ archivedOpen: true, ...preset });
    return { stores: made.stores, db, state };
  }, [collapsed, preset]);
  return (
    <ShellStoresContext.Provider value={stores}>
      <DbProvider db={db}>
        <AppThemeProvider>
          <LanguageProvider>
            <MemoryRouter initialEntries={["/notes"]}>
              <div className="shell-frame ui-root" style={{ height: "100vh" }}>
                <div className="shell-area">
                  <div className="shell-row">
                    <SidebarView state={state} />
                    <div className="shell-column" />
                  </div>
                </div>
              </div>
            </MemoryRouter>
          </LanguageProvider>
        </AppThemeProvider>
      </DbProvider>
    </ShellStoresContext.Provider>
  );
}

const work = { ...projectRow("p0", "Work"), color: colours[0]!, status: "saved" as const };
const menuPreset = { menu: { project: work, x: 120, y: 180 } };
const createPreset = { creating: true };
const leavePreset = { confirming: work };

export const sidebarFixtures = {
  sidebar: () => <SidebarFixture />,
  "sidebar-collapsed": () => <SidebarFixture collapsed />,
  "sidebar-context-menu": () => <SidebarFixture preset={menuPreset} />,
  "sidebar-create-dialog": () => <SidebarFixture preset={createPreset} />,
  "sidebar-leave-confirm": () => <SidebarFixture preset={leavePreset} />,
};
