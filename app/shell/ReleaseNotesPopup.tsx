// Shows the release notes this device has not seen, once: asked when it mounts; closing the dialog
// records this version as seen, so they do not come back, not even after a restart.
import { useState } from "react";
import { errorMessage } from "../api/errors";
import { logger } from "../host/logger";
import {
  getUnseenReleaseNotes,
  hasUnseenReleaseNotes,
  markReleaseNotesSeen,
} from "../stores/page/releaseNotes";
import { ReleaseNotesDialog } from "./ReleaseNotesDialog";
import { useShellStores } from "./shellStores";

export function ReleaseNotesPopup() {
  const { settings } = useShellStores();
  const [notes, setNotes] = useState(() => (hasUnseenReleaseNotes() ? getUnseenReleaseNotes() : null));
  if (notes === null) return null;
  const close = () => {
    setNotes(null);
    Promise.resolve()
      .then(() => markReleaseNotesSeen(settings()))
      .catch(
        (error: unknown) =>
          void logger.error(`ReleaseNotesPopup: failed to store the seen version: ${errorMessage(error)}`),
      );
  };
  return <ReleaseNotesDialog notes={notes} onClose={close} />;
}
