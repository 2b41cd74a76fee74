// notes/panels/: the panels over the notes screen, reminders and the tag overlay: their shared
// layout, hooks and the card they draw a row with.

// The look both panels over the notes screen share: a header with the title, the way back and the
// count of loaded notes, then the virtual list of date labels and note cards, or an empty line.
// A card that fails to render leaves the fallback in its row; the other rows stay.
import { useContext, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { dateLabel } from "../../stores/page/dateLabel";
import { Button } from "../../ui/Button";
import { ErrorBoundary } from "../../ui/ErrorBoundary";
import { Text } from "../../ui/Text";
import { FeedList } from "../feed/FeedList";
import type { NoteFeedView } from "../feed/noteFeedView";
import { PanelCardContext } from "./panelCard";
import { ScrollToBottomButton } from "../feed/ScrollToBottomButton";
import type { FeedScroller } from "../feed/useFeedScroller";
import "./feedPanel.css";

export interface FeedPanelLayoutProps {
  title: ReactNode;
  view: NoteFeedView;
  scroller: FeedScroller;
  /** The line shown when the feed has no notes. */
  emptyText: string;
  onBack: () => void;
  onJumpToNote: (noteId: string) => void;
}

export function FeedPanelLayout({
  title,
  view,
  scroller,
  emptyText,
  onBack,
  onJumpToNote,
}: FeedPanelLayoutProps) {
  const { t } = useTranslation();
  const renderCard = useContext(PanelCardContext);
  const empty = !view.isLoading && view.notes.length === 0;
  const toBottom = () => {
    if (view.hasNewer) view.resetToLatest();
    scroller.scrollToEnd();
  };
  return (
    <div className="feed-panel">
      <div className="feed-panel-header">
        {title}
        <Button variant="borderless" onClick={onBack}>
          {t("tag.backToNotes")}
        </Button>
        <Text size={3} color="color11">
          {t("notes.count", { count: view.notes.length })}
        </Text>
      </div>
      <div className="feed-panel-body">
        {/* The list stays mounted while empty, so the scroller keeps its element. */}
        {empty && (
          <Text as="div" size={3} color="color11" className="feed-panel-empty">
            {emptyText}
          </Text>
        )}
        <FeedList
          view={view}
          scroller={scroller}
          renderRow={(note) => (
            <div className="feed-panel-row">
              <Text as="div" size={2} color="color11" className="feed-panel-date">
                {dateLabel(note)}
              </Text>
              <div className="feed-panel-card">
                {/* A card that cannot be drawn shows the fallback in its own row. */}
                <ErrorBoundary>
                  {renderCard({ note, highlight: note.id === view.anchorId, onJumpToNote })}
                </ErrorBoundary>
              </div>
            </div>
          )}
          overlay={
            <ScrollToBottomButton
              visible={!scroller.isAtBottomState && view.totalCount > 0}
              onPress={toBottom}
            />
          }
        />
      </div>
    </div>
  );
}
