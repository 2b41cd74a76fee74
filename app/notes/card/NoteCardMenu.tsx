// A note's menu at a fixed corner kept inside the window, hidden until its height is known. A
// press outside, Escape or any scroll closes it; an item closes it first and then runs.
import {
  Archive,
  ArchiveRestore,
  Bell,
  BellOff,
  Bug,
  CalendarArrowUp,
  FolderInput,
  Locate,
  Pencil,
  Trash2,
} from "lucide-react";
import { useCallback, useEffect } from "react";
import { useTranslation } from "react-i18next";
import { AnchoredMenu } from "../../ui/AnchoredMenu";
import { Divider } from "../../ui/Divider";
import { MenuItem as SharedMenuItem, type MenuItemProps } from "../../ui/MenuItem";
import { noteMenuCorner, type MenuCorner } from "./noteMenuPlacement";

export interface NoteMenuItems {
  onJumpToNote?: () => void;
  onEdit: () => void;
  onBumpToToday: () => void;
  /** Set when the note has no reminder. */
  onSetReminder?: () => void;
  /** Set when the note has a reminder. */
  onClearReminder?: () => void;
  archived: boolean;
  onToggleArchived: () => void;
  onMoveToProject: () => void;
  /** Set while the debug view is on. */
  onDebug?: () => void;
  onDelete: () => void;
}

export interface NoteCardMenuProps {
  wanted: MenuCorner;
  height: number | null;
  onMeasured: (height: number) => void;
  onClose: () => void;
  items: NoteMenuItems;
}

function MenuItem(props: Omit<MenuItemProps, "className">) {
  return <SharedMenuItem {...props} className="note-menu-item" />;
}

const divider = <Divider style={{ margin: "var(--space1) 0" }} />;

export function NoteCardMenu({ wanted, height, onMeasured, onClose, items }: NoteCardMenuProps) {
  const { t } = useTranslation();
  // The panel mounts in its portal a render later than this component: measured when it attaches.
  const measure = useCallback(
    (panel: HTMLDivElement | null) => {
      if (panel && height === null) onMeasured(panel.offsetHeight);
    },
    [height, onMeasured],
  );
  useEffect(() => {
    // Any scroll anywhere: the menu would no longer stand by what it was opened for.
    window.addEventListener("scroll", onClose, { capture: true, passive: true });
    return () => window.removeEventListener("scroll", onClose, { capture: true });
  }, [onClose]);
  const corner = noteMenuCorner(wanted, height ?? 0, window.innerWidth, window.innerHeight);
  const then = (action: () => void) => () => {
    onClose();
    action();
  };
  return (
    <AnchoredMenu
      ref={measure}
      anchor={corner}
      anchorInBody
      onClose={onClose}
      className="note-card-menu"
      style={{ width: 140, visibility: height === null ? "hidden" : undefined }}
      // The card's own click handlers must not see presses inside the menu.
      onClick={(event) => event.stopPropagation()}
    >
      {items.onJumpToNote && (
        <MenuItem icon={<Locate size={14} />} onSelect={then(items.onJumpToNote)}>
          {t("notes.menu.jumpToNote")}
        </MenuItem>
      )}
      <MenuItem icon={<Pencil size={14} />} onSelect={then(items.onEdit)}>
        {t("common.edit")}
      </MenuItem>
      <MenuItem icon={<CalendarArrowUp size={14} />} onSelect={then(items.onBumpToToday)}>
        {t("notes.menu.bumpToToday")}
      </MenuItem>
      {items.onSetReminder && (
        <MenuItem icon={<Bell size={14} />} onSelect={then(items.onSetReminder)}>
          {t("notes.menu.setReminder")}
        </MenuItem>
      )}
      {items.onClearReminder && (
        <MenuItem icon={<BellOff size={14} />} onSelect={then(items.onClearReminder)}>
          {t("notes.menu.clearReminder")}
        </MenuItem>
      )}
      {divider}
      <MenuItem
        icon={items.archived ? <ArchiveRestore size={14} /> : <Archive size={14} />}
        onSelect={then(items.onToggleArchived)}
      >
        {items.archived ? t("notes.menu.unarchive") : t("notes.menu.archive")}
      </MenuItem>
      <MenuItem icon={<FolderInput size={14} />} onSelect={then(items.onMoveToProject)}>
        {t("notes.menu.moveToProject")}
      </MenuItem>
      {items.onDebug && (
        <MenuItem icon={<Bug size={14} />} onSelect={then(items.onDebug)}>
          Debug
        </MenuItem>
      )}
      {divider}
      <MenuItem variant="red" icon={<Trash2 size={14} />} onSelect={then(items.onDelete)}>
        {t("common.delete")}
      </MenuItem>
    </AnchoredMenu>
  );
}
