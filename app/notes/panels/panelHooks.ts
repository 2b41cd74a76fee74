// What both panels over the notes screen do alike: close when the sidebar selects another project,
// and jump from a card to the note in the main feed.
import { useCallback, useEffect, useState } from "react";
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import { useProjectView } from "../../stores/features/projectsHooks";
import type { FeedView } from "../../stores/page/uiStore";
import { useNoteServices } from "../noteServices";

/** Calls `close` once the selected project differs from the one at mount. */
export function useCloseOnProjectChange(close: () => void): void {
  const selected = useProjectView().selectedProjectId;
  const [atMount] = useState(selected);
  useEffect(() => {
    if (selected !== atMount) close();
  }, [selected, atMount, close]);
}

/** Switches to the Notes tab, shows the note in the main feed, then closes the panel. */
export function usePanelJump(close: () => void): (noteId: string) => void {
  const services = useNoteServices();
  return useCallback(
    (noteId: string) => {
      services.ui().operations.setNotesTab("notes");
      void services
        .goToNote(noteId)
        .catch((error: unknown) => logger.warn(`going to note ${noteId} failed: ${errorMessage(error)}`))
        .finally(close);
    },
    [services, close],
  );
}

/** The feed a tab of the notes screen shows. */
export function tabFeedView(tab: string): Exclude<FeedView, "tag"> {
  return tab === "todo" || tab === "done" ? tab : "notes";
}
