// notes/feed/: the lists of notes: the feed stores' view, the virtual list and its scroller, the
// floating date header, the scroll-to-bottom button, the feed rows with their card, and search
// with its results.

// The feed of the Notes, Todo and Done tabs: the floating date header over the rows, the texts of
// a loading or empty feed, the rows with their date rail and the scroll-to-bottom button.
import { useCallback, useMemo } from "react";
import { useTranslation } from "react-i18next";
import type { NoteFilter, FeedNoteRow } from "../../db";
import { dateLabel, startsNewDate } from "../../stores/page/dateLabel";
import { Text } from "../../ui/Text";
import { FeedList } from "./FeedList";
import { noteBadges, type ProjectFacts } from "./cardProjectFacts";
import type { NoteFeedView } from "./noteFeedView";
import { NoteFeedRow } from "./NoteFeedRow";
import type { NotesTabView } from "../screen/notesScreenServices";
import { ScrollToBottomButton } from "./ScrollToBottomButton";
import { useDateHeader } from "./useDateHeader";
import type { FeedScroller } from "./useFeedScroller";

export interface NoteFeedAreaProps {
  view: NoteFeedView;
  scroller: FeedScroller;
  tabView: NotesTabView;
  filter: NoteFilter | undefined;
  facts: ProjectFacts;
  /** On the Todo and Done tabs: to the note in the Notes tab. */
  onJumpToNote?: (noteId: string) => void;
}

const emptyText = {
  notes: "notes.empty.notes",
  todo: "notes.empty.todo",
  done: "notes.empty.done",
} as const;

export function NoteFeedArea({ view, scroller, tabView, filter, facts, onJumpToNote }: NoteFeedAreaProps) {
  const { t } = useTranslation();
  const { notes } = view;
  const labels = useMemo(() => notes.map((note) => dateLabel(note)), [notes]);
  const startsDate = useMemo(() => notes.map((_note, i) => startsNewDate(notes, i)), [notes]);
  const header = useDateHeader(view, scroller, labels, startsDate);
  const feedProjectId = filter?.projectId;

  const renderRow = useCallback(
    (note: FeedNoteRow, index: number) => {
      const position = index - view.startIndex;
      return (
        <NoteFeedRow
          note={note}
          index={index}
          showDate={startsDate[position] === true && index !== header.hiddenDateIndex}
          dateLabel={labels[position] ?? ""}
          highlight={note.id === view.anchorId}
          {...noteBadges(note, facts, feedProjectId)}
          onJumpToNote={onJumpToNote}
          doneList={tabView === "done"}
        />
      );
    },
    [
      view.startIndex,
      view.anchorId,
      startsDate,
      labels,
      header.hiddenDateIndex,
      facts,
      feedProjectId,
      onJumpToNote,
      tabView,
    ],
  );

  const empty = view.totalCount === 0;
  const line = empty ? (
    <Text as="div" size={3} color="color11" className="notes-empty">
      {view.isLoading ? t("common.loading") : t(emptyText[tabView])}
    </Text>
  ) : view.hasOlder ? (
    <Text as="div" size={2} color="color8" className="notes-loading-older">
      {t("notes.loadingOlder")}
    </Text>
  ) : undefined;

  const toBottom = () => {
    if (view.hasNewer) view.resetToLatest();
    scroller.scrollToEnd();
  };

  return (
    <FeedList
      view={view}
      scroller={scroller}
      className="notes-feed"
      renderRow={renderRow}
      loadingLine={line}
      overlay={
        <>
          {header.text !== null && !empty && (
            <Text
              as="div"
              size={2}
              color="color11"
              className="notes-date-header"
              style={{ transform: header.shift > 0 ? `translateY(${-header.shift}px)` : undefined }}
            >
              {header.text}
            </Text>
          )}
          <ScrollToBottomButton visible={!scroller.isAtBottomState && !empty} onPress={toBottom} />
        </>
      }
    />
  );
}
