// How a row of the reminders panel and the tag overlay draws its note. The notes screen hands in
// its note card; until then a plain card with the note's text stands in.
import { createContext } from "react";
import type { ReactNode } from "react";
import type { FeedNoteRow } from "../../db";
import { Text } from "../../ui/Text";

export interface PanelCardProps {
  note: FeedNoteRow;
  /** The note a jump landed on, while it is highlighted. */
  highlight: boolean;
  /** Shows the note in the main feed and closes the panel. */
  onJumpToNote: (noteId: string) => void;
}

export type PanelCardRenderer = (props: PanelCardProps) => ReactNode;

function PanelCardStandIn({ note, highlight }: PanelCardProps) {
  return (
    <article
      data-note-id={note.id}
      data-highlighted={highlight ? "" : undefined}
      style={{
        boxSizing: "border-box",
        padding: "10px 14px",
        borderRadius: "var(--radius4)",
        border: `1px solid ${highlight ? "var(--blue8)" : "var(--borderColor)"}`,
        background: highlight ? "var(--blue3)" : "var(--color2)",
      }}
    >
      <Text size={4} style={{ overflowWrap: "anywhere", whiteSpace: "pre-wrap" }}>
        {note.plaintext}
      </Text>
    </article>
  );
}

export const PanelCardContext = createContext<PanelCardRenderer>((props) => <PanelCardStandIn {...props} />);
