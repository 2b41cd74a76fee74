// The notes screen's filter menu under its "⋯" button: archive the completed tasks of the current
// filter (after a confirmation naming how many) and the switch that shows archived notes. A press
// outside closes it while no confirmation is open; Escape closes the topmost layer.
import { Archive, Square, SquareCheck } from "lucide-react";
import { useContext } from "react";
import { useTranslation } from "react-i18next";
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import type { NoteFilter } from "../../db";
import { useStoreValue } from "../../state/corvel-react";
import { useDb } from "../../state/tarnlet-react";
import { useFeedLoader } from "../../stores/feeds/feedLoader";
import { setShowArchived } from "../../stores/features/projectsOps";
import type { ArchiveFilter } from "../../stores/notes/notesStoreTypes";
import { AnchoredMenu } from "../../ui/AnchoredMenu";
import { ConfirmDialog } from "../../ui/ConfirmDialog";
import { MenuItem as SharedMenuItem, type MenuItemProps } from "../../ui/MenuItem";
import { UiStoreContext } from "../composer/uiStoreContext";
import type { MenuPosition, NotesScreenStateStore } from "./notesScreenState";
import { useNotesScreenServices } from "./notesScreenServices";

/** Room the menu keeps to the window's bottom and right edges, and its least width. */
export const filterMenuRoom = { bottom: 120, right: 8, minWidth: 200 } as const;

/** The menu's top and its right edge's distance from the window's right for a wanted top-right corner. */
export function filterMenuPlace(
  { x, y }: MenuPosition,
  windowWidth: number,
  windowHeight: number,
): { top: number; right: number } {
  return {
    top: Math.min(y, windowHeight - filterMenuRoom.bottom),
    right: Math.max(windowWidth - x, filterMenuRoom.right),
  };
}

/** The project and tags of the screen's filter: what archiving the completed tasks covers. */
export function archiveFilterOf(filter: NoteFilter | undefined): ArchiveFilter {
  return {
    ...(filter?.projectId !== undefined ? { projectId: filter.projectId } : {}),
    ...(filter?.tags !== undefined ? { tags: filter.tags } : {}),
  };
}

export interface FilterMenuProps {
  position: MenuPosition;
  filter: NoteFilter | undefined;
  showArchived: boolean;
  onClose: () => void;
  state: NotesScreenStateStore;
}

function MenuItem(props: Omit<MenuItemProps, "className" | "keepsOpen">) {
  return <SharedMenuItem {...props} keepsOpen className="notes-menu-item" />;
}

export function FilterMenu({ position, filter, showArchived, onClose, state }: FilterMenuProps) {
  const { t } = useTranslation();
  const services = useNotesScreenServices();
  const loader = useFeedLoader(useContext(UiStoreContext), services.feed);
  const db = useDb();
  const confirmCount = useStoreValue(state, "confirmCount");
  const confirming = confirmCount !== null;
  const place = filterMenuPlace(position, window.innerWidth, window.innerHeight);
  const archiveFilter = archiveFilterOf(filter);

  const askToArchive = async () => {
    try {
      const count = await services.notesRepo().countTasks(true, { ...archiveFilter, archived: false });
      if (count === 0) onClose();
      else state.operations.setConfirmCount(count);
    } catch (e) {
      void logger.error(`counting completed tasks: ${errorMessage(e)}`);
      onClose();
    }
  };
  const archive = () => {
    onClose();
    services
      .notes()
      .operations.archiveCompleted(archiveFilter)
      .promise.catch((e: unknown) => void logger.error(`archiveCompleted: ${errorMessage(e)}`));
  };
  const toggleArchived = async () => {
    const next = !showArchived;
    try {
      await loader.loadFeedView({ showArchived: next });
      db.run(setShowArchived, next);
    } catch (e) {
      void logger.error(`showing archived notes: ${errorMessage(e)}`);
    }
    onClose();
  };
  // While the confirmation is open, presses and focus in it are not outside presses of the menu.
  const keepWhileConfirming = (event: Event) => {
    if (confirming) event.preventDefault();
  };

  return (
    <>
      <AnchoredMenu
        anchor={place}
        align="end"
        onClose={onClose}
        className="notes-filter-menu"
        style={{ minWidth: filterMenuRoom.minWidth }}
        onPointerDownOutside={keepWhileConfirming}
        onFocusOutside={keepWhileConfirming}
        onInteractOutside={keepWhileConfirming}
      >
        <MenuItem icon={<Archive size={14} />} onSelect={() => void askToArchive()}>
          {t("filter.archiveCompleted")}
        </MenuItem>
        <MenuItem
          icon={showArchived ? <SquareCheck size={14} /> : <Square size={14} />}
          onSelect={() => void toggleArchived()}
        >
          {t("filter.showArchived")}
        </MenuItem>
      </AnchoredMenu>
      {confirming && (
        <ConfirmDialog
          title={t("filter.archiveCompleted")}
          message={t("filter.archiveConfirm", { count: confirmCount })}
          confirmLabel={t("filter.archive")}
          zIndex={10000}
          onConfirm={archive}
          onClose={() => state.operations.setConfirmCount(null)}
        />
      )}
    </>
  );
}
