// The left column of the notes and settings screens: what the notes screen shows (all notes, the
// personal notes, a project), the reminders, the invitations and key verification entries, the
// projects in the user's order, the archived ones, and the settings. It also hosts the window's
// sharing and sync notices.
import "./sidebar.css";
import { useMemo } from "react";
import { useTranslation } from "react-i18next";
import { useLocation, useNavigate } from "react-router";
import { errorMessage } from "../api/errors";
import { logger } from "../host/logger";
import { InvitationsDialog } from "../sharing/InvitationsDialog";
import { MembersDialog } from "../sharing/MembersDialog";
import { useInvitations } from "../sharing/invitationsHooks";
import { useScopedStore, useStoreValue } from "../state/corvel-react";
import type { Op } from "../state/tarnlet";
import { useDb, useQuery } from "../state/tarnlet-react";
import { splitProjects } from "../stores/features/projectOrdering";
import { useProjectOrder, useProjectView } from "../stores/features/projectsHooks";
import {
  archiveProject,
  leaveProject,
  selectProject,
  setProjectOrder,
  unarchiveProject,
} from "../stores/features/projectsOps";
import { projectsTable, type Project } from "../stores/features/projectsTables";
import { ProfileStoreContext } from "../ui/profileStoreContext";
import { Text } from "../ui/Text";
import { ActiveProjectList } from "./ActiveProjectList";
import { DebugMenu } from "./DebugMenu";
import { useFeedLoader, useProjectMembership } from "./feedHooks";
import { LeaveProjectConfirm } from "./LeaveProjectConfirm";
import { ProjectContextMenu } from "./ProjectContextMenu";
import { CreateProjectDialog, EditProjectDialog } from "./ProjectDialog";
import { useShellStores } from "./shellStores";
import { createSidebarState, type SidebarStateStore } from "./sidebarState";
import { CountPill, SettingsNavRow, SidebarRow } from "./SidebarRow";
import { SidebarNotices } from "./SidebarNotices";
import { ProjectRowButton } from "./SortableProjectRow";

/** Runs a projects operation; a refusal (a project not yet saved) is logged and changes nothing. */
function useRunLogged() {
  const db = useDb();
  return <A,>(op: Op<A, unknown>, args: A, what: string) => {
    try {
      db.run(op, args);
    } catch (e) {
      void logger.error(`${what}: ${errorMessage(e)}`);
    }
  };
}

export function Sidebar() {
  return <SidebarView state={useScopedStore(() => createSidebarState(), [])} />;
}

export function SidebarView({ state }: { state: SidebarStateStore }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const onSettings = useLocation().pathname === "/settings";
  const { ui, sidebar: stores } = useShellStores();
  const uiStore = ui();
  const collapsed = useStoreValue(uiStore, "sidebarCollapsed");
  const debugVisible = useStoreValue(uiStore, "debugVisible");
  const remindersOpen = useStoreValue(uiStore, "remindersOpen");
  const profile = stores.profile();
  const reminderCount = useStoreValue(profile, "state").reminderCount;
  const verification = useStoreValue(stores.keyVerification(), "view");
  const keyCount = verification.deferrals.length + verification.holds.length;

  const db = useDb();
  const runLogged = useRunLogged();
  const rows = useQuery(projectsTable.all());
  const order = useProjectOrder();
  const selection = useProjectView();
  const { active, archived } = useMemo(() => splitProjects(rows, order), [rows, order]);
  const allIds = useMemo(() => rows.map((p) => p.id), [rows]);
  const { sharedProjectIds } = useProjectMembership(allIds);
  const invitationCount = useInvitations().invitations.length;

  const ops = state.operations;
  const creating = useStoreValue(state, "creating");
  const archivedOpen = useStoreValue(state, "archivedOpen");
  const editing = useStoreValue(state, "editing");
  const membersOf = useStoreValue(state, "membersOf");
  const invitationsOpen = useStoreValue(state, "invitationsOpen");
  const menu = useStoreValue(state, "menu");
  const confirming = useStoreValue(state, "confirming");

  const loader = useFeedLoader();
  // Nothing counts as selected on the settings screen; while the reminders panel lies over the
  // notes, its row alone is.
  const isSelected = (id: string | null | undefined) =>
    !onSettings && !remindersOpen && selection.selectedProjectId === id;

  // The feeds hold the chosen notes before the selection changes and the window moves; a failing
  // load changes neither.
  const choose = async (projectId: string | null | undefined) => {
    await loader.reloadNoteFeeds({ projectId });
    db.run(selectProject, projectId);
    await navigate("/notes");
  };
  const openMenu = (project: Project, x: number, y: number) => ops.setMenu({ project, x, y });

  const projectRow = (project: Project) => ({
    project,
    collapsed,
    selected: isSelected(project.id),
    onPress: () => void choose(project.id),
    onContextMenu: (x: number, y: number) => openMenu(project, x, y),
  });

  return (
    <ProfileStoreContext.Provider value={profile}>
      <nav className="sidebar" data-collapsed={collapsed ? "" : undefined} aria-label={t("sidebar.projects")}>
        <div className="sidebar-toggle-row">
          <div
            role="button"
            tabIndex={0}
            className="sidebar-toggle"
            aria-expanded={!collapsed}
            onClick={() => uiStore.operations.toggleSidebar()}
            onKeyDown={(event) => {
              if (event.key === "Enter" || event.key === " ") uiStore.operations.toggleSidebar();
            }}
          >
            <Text size={4} color="color11">
              {collapsed ? "›" : "‹"}
            </Text>
          </div>
        </div>
        <div className="sidebar-list">
          <SidebarRow
            label={t("sidebar.allNotes")}
            shortLabel={t("sidebar.allNotesShort")}
            collapsed={collapsed}
            selected={isSelected(undefined)}
            onClick={() => {
              uiStore.operations.closeReminders();
              void choose(undefined);
            }}
          />
          {reminderCount > 0 && (
            <SidebarRow
              label={t("sidebar.reminders")}
              shortLabel={t("sidebar.remindersShort")}
              collapsed={collapsed}
              selected={!onSettings && remindersOpen}
              data-between=""
              trailing={<CountPill count={reminderCount} tone="neutral" />}
              onClick={() => {
                uiStore.operations.openReminders();
                void navigate("/notes");
              }}
            />
          )}
          {invitationCount > 0 && (
            <NoticeEntry
              label={t("invitations.title")}
              count={invitationCount}
              collapsed={collapsed}
              onClick={() => ops.setInvitationsOpen(true)}
            />
          )}
          {keyCount > 0 && (
            <NoticeEntry
              label={t("keyVerification.dialogTitle")}
              count={keyCount}
              collapsed={collapsed}
              onClick={() => stores.keyVerification().operations.openDialog()}
            />
          )}
          {!collapsed && (
            <Text as="div" size={1} weight={600} color="color11" className="sidebar-heading">
              {t("sidebar.projects")}
            </Text>
          )}
          {!collapsed && <div style={{ height: 10, flex: "0 0 auto" }} />}
          <SidebarRow
            label={t("projects.personal")}
            shortLabel={t("sidebar.personalShort")}
            collapsed={collapsed}
            selected={isSelected(null)}
            onClick={() => void choose(null)}
          />
          <ActiveProjectList
            projects={active}
            collapsed={collapsed}
            isSelected={isSelected}
            onPress={(id) => void choose(id)}
            onContextMenu={openMenu}
            onReorder={(ids) => db.run(setProjectOrder, ids)}
          />
          <SidebarRow
            label={t("sidebar.addProject")}
            shortLabel="+"
            collapsed={collapsed}
            color="color11"
            onClick={() => ops.setCreating(true)}
          />
          {!collapsed && archived.length > 0 && (
            <>
              <SidebarRow
                label={`${archivedOpen ? "▾" : "▸"} ${t("projects.archived")}`}
                shortLabel=""
                collapsed={false}
                color="color11"
                aria-expanded={archivedOpen}
                onClick={() => ops.toggleArchived()}
              />
              {archivedOpen &&
                archived.map((project) => (
                  <ProjectRowButton key={project.id} {...projectRow(project)} color="color11" />
                ))}
            </>
          )}
        </div>
        <div className="sidebar-bottom">
          <SettingsNavRow collapsed={collapsed} />
          {debugVisible && <DebugMenu collapsed={collapsed} />}
        </div>
      </nav>

      {creating && <CreateProjectDialog onClose={() => ops.setCreating(false)} />}
      {editing !== null && <EditProjectDialog project={editing} onClose={() => ops.setEditing(null)} />}
      {membersOf !== null && <MembersDialog project={membersOf} onClose={() => ops.setMembersOf(null)} />}
      {invitationsOpen && <InvitationsDialog onClose={() => ops.setInvitationsOpen(false)} />}
      {menu !== null && (
        <ProjectContextMenu
          position={menu}
          archived={menu.project.archived_at !== null}
          deletable={!sharedProjectIds.has(menu.project.id)}
          onEdit={() => ops.setEditing(menu.project)}
          onMembers={() => ops.setMembersOf(menu.project)}
          onArchive={() => runLogged(archiveProject, menu.project.id, "archiveProject")}
          onUnarchive={() => runLogged(unarchiveProject, menu.project.id, "unarchiveProject")}
          onLeave={() => ops.setConfirming(menu.project)}
          onClose={() => ops.setMenu(null)}
        />
      )}
      {confirming !== null && (
        <LeaveProjectConfirm
          project={confirming}
          shared={sharedProjectIds.has(confirming.id)}
          onConfirm={() => {
            const project = confirming;
            void (async () => {
              runLogged(leaveProject, project.id, "leaveProject");
              await loader.reloadNoteFeeds();
              ops.setConfirming(null);
              await navigate("/notes");
            })();
          }}
          onClose={() => ops.setConfirming(null)}
        />
      )}
      <SidebarNotices invitationsPresent={invitationCount > 0} />
    </ProfileStoreContext.Provider>
  );
}

function NoticeEntry({
  label,
  count,
  collapsed,
  onClick,
}: {
  label: string;
  count: number;
  collapsed: boolean;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      className="ui-row-button sidebar-row"
      data-between=""
      title={label}
      onClick={onClick}
    >
      {!collapsed && (
        <Text size={3} weight={600} color="blue10" className="sidebar-row-label">
          {label}
        </Text>
      )}
      <CountPill count={count} tone="blue" />
    </button>
  );
}
