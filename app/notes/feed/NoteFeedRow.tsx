// One row of a notes feed: the date rail (the note's date when it starts one), a vertical line,
// and the card, whose failure to render stays inside its row.
import { memo, type Ref } from "react";
import { Divider } from "../../ui/Divider";
import { ErrorBoundary } from "../../ui/ErrorBoundary";
import { Text } from "../../ui/Text";
import { type FeedNoteCardProps, useFeedNoteCard } from "./feedNoteCard";

export interface NoteFeedRowProps extends FeedNoteCardProps {
  showDate: boolean;
  dateLabel: string;
  /** The virtual list's measuring reference, when the row itself is the measured element. */
  measureRef?: Ref<HTMLDivElement>;
  index?: number;
}

export const NoteFeedRow = memo(function NoteFeedRow({
  note,
  showDate,
  dateLabel,
  measureRef,
  index,
  ...card
}: NoteFeedRowProps) {
  const Card = useFeedNoteCard();
  return (
    <div className="note-feed-row" data-index={index} ref={measureRef}>
      <Text as="div" size={2} color="color11" className="note-date-rail">
        {showDate ? dateLabel : ""}
      </Text>
      <Divider vertical />
      <div className="note-feed-card">
        <ErrorBoundary>
          <Card note={note} {...card} />
        </ErrorBoundary>
      </div>
    </div>
  );
});
