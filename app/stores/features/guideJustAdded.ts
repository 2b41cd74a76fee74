// Whether a note was just added by the guide, for the note card's entry animation and the feed's
// rule for following new notes.
import { useState } from "react";
import type { Transaction } from "../../state/tarnlet";
import { useDb } from "../../state/tarnlet-react";
import { GUIDE, guideJustAddedMs, guideTable } from "./guideTables";

export function isGuideNoteJustAdded(source: Pick<Transaction, "read">, noteId: string): boolean {
  const entry = source.read(guideTable.get(GUIDE))?.added.find((a) => a.noteId === noteId);
  return entry !== undefined && Date.now() - entry.at < guideJustAddedMs;
}

/** The value when the view mounts; it does not change afterwards. */
export function useGuideNoteJustAdded(noteId: string): boolean {
  const db = useDb();
  const [justAdded] = useState(() => isGuideNoteJustAdded(db, noteId));
  return justAdded;
}
