// The menu of a project row, opened by a right-click at the pointer and kept inside the window:
// edit, members, archive or unarchive, then delete or leave. A press closes the menu first and
// then runs the item; a press outside or Escape closes it.
import { Archive, ArchiveRestore, LogOut, Pencil, Trash2, Users } from "lucide-react";
import { useTranslation } from "react-i18next";
import { AnchoredMenu } from "../ui/AnchoredMenu";
import { Divider } from "../ui/Divider";
import { MenuItem as SharedMenuItem, type MenuItemProps } from "../ui/MenuItem";

/** Room the menu keeps to the window's right and bottom edges. */
export const contextMenuRoom = { width: 140, height: 120 } as const;

export interface ContextMenuPosition {
  x: number;
  y: number;
}

/** The menu's top-left corner for a pointer at (x, y) in a window of the given size. */
export function contextMenuCorner(
  { x, y }: ContextMenuPosition,
  windowWidth: number,
  windowHeight: number,
): { left: number; top: number } {
  return {
    left: Math.min(x, windowWidth - contextMenuRoom.width),
    top: Math.min(y, windowHeight - contextMenuRoom.height),
  };
}

export interface ProjectContextMenuProps {
  position: ContextMenuPosition;
  archived: boolean;
  /** Not shared: the last item deletes; shared, it leaves. */
  deletable: boolean;
  onEdit: () => void;
  onMembers: () => void;
  onArchive: () => void;
  onUnarchive: () => void;
  onLeave: () => void;
  onClose: () => void;
}

function MenuItem(props: Omit<MenuItemProps, "className">) {
  return <SharedMenuItem {...props} className="sidebar-menu-item" />;
}

export function ProjectContextMenu({
  position,
  archived,
  deletable,
  onEdit,
  onMembers,
  onArchive,
  onUnarchive,
  onLeave,
  onClose,
}: ProjectContextMenuProps) {
  const { t } = useTranslation();
  const corner = contextMenuCorner(position, window.innerWidth, window.innerHeight);
  const then = (action: () => void) => () => {
    onClose();
    action();
  };
  return (
    <AnchoredMenu anchor={corner} onClose={onClose}>
      <MenuItem icon={<Pencil size={14} />} onSelect={then(onEdit)}>
        {t("common.edit")}
      </MenuItem>
      <MenuItem icon={<Users size={14} />} onSelect={then(onMembers)}>
        {t("projects.members")}
      </MenuItem>
      {archived ? (
        <MenuItem icon={<ArchiveRestore size={14} />} onSelect={then(onUnarchive)}>
          {t("projects.unarchive")}
        </MenuItem>
      ) : (
        <MenuItem icon={<Archive size={14} />} onSelect={then(onArchive)}>
          {t("projects.archive")}
        </MenuItem>
      )}
      <Divider style={{ margin: "var(--space1) 0" }} />
      <MenuItem
        variant="red"
        icon={deletable ? <Trash2 size={14} /> : <LogOut size={14} />}
        onSelect={then(onLeave)}
      >
        {deletable ? t("projects.deleteProject") : t("projects.leaveProject")}
      </MenuItem>
    </AnchoredMenu>
  );
}
