// Loads a card's tiles when it mounts and whenever the note's id or `updated_at` changes: the
// cached URLs at once, then every row resolved, unless the card went or reloaded meanwhile. An
// image's delete keeps its tile when the row could not be marked deleted.
import { useEffect } from "react";
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import type { NoteRow } from "../../db/rows";
import { attachmentUrlCache, cachedTiles, resolveTiles } from "./attachmentTiles";
import type { NoteServices } from "../noteServices";
import type { NoteCardStateStore } from "./noteCardState";

export function useAttachmentTiles(
  note: Pick<NoteRow, "id" | "updated_at" | "attachment_count">,
  state: NoteCardStateStore,
  services: Pick<NoteServices, "attachments" | "readAttachment">,
): void {
  const { id, updated_at: updatedAt, attachment_count: count } = note;
  useEffect(() => {
    if (count === 0) {
      // A card that never had tiles shows none as it is: it is not drawn again.
      if (state.get("tiles")?.length) state.operations.setTiles([]);
      return;
    }
    let live = true;
    void (async () => {
      try {
        const rows = await services.attachments().listByNoteId(id);
        if (!live) return;
        state.operations.setTiles(cachedTiles(rows));
        const tiles = await resolveTiles(rows, services.readAttachment);
        if (live) state.operations.setTiles(tiles);
      } catch (error) {
        void logger.error(`Failed to load attachments for note ${id}: ${errorMessage(error)}`);
      }
    })();
    return () => {
      live = false;
    };
  }, [id, updatedAt, count, state, services]);
}

/** Marks the image deleted and asks for a push; only then does its tile and cached URL go. */
export async function deleteAttachment(
  attachmentId: string,
  state: NoteCardStateStore,
  services: Pick<NoteServices, "attachments" | "pushPending">,
): Promise<void> {
  try {
    await services.attachments().softDelete(attachmentId);
  } catch (error) {
    void logger.error(`Failed to delete attachment ${attachmentId}: ${errorMessage(error)}`);
    return;
  }
  services.pushPending();
  attachmentUrlCache.delete(attachmentId);
  state.operations.dropTile(attachmentId);
}
