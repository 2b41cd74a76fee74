// The feed scroller over a feed store of 1,000 notes of mixed heights, drawn with a stand-in card:
// at the bottom, scrolled up into the middle (the button shown), and landed on a jump. The page's
// `window.__feed` lets a browser test drive the store, the notes and the UI store's editing list.
import { type ComponentType, useEffect, useState } from "react";
import type { FeedNoteRow, NoteRow } from "../../app/db";
import { FeedList } from "../../app/notes/feed/FeedList";
import { ScrollToBottomButton } from "../../app/notes/feed/ScrollToBottomButton";
import { useFeedScroller } from "../../app/notes/feed/useFeedScroller";
import { useNoteFeed } from "../../app/notes/feed/useNoteFeed";
import { useStoreValue } from "../../app/state/corvel-react";
import { feedFilterKey } from "../../app/stores/feeds/feedFilter";
import { createFeedStore, type FeedStore } from "../../app/stores/feeds/feedStore";
import { createUiStore, type UiStore } from "../../app/stores/page/uiStore";
import { Text } from "../../app/ui/Text";
import { installFeedScenarios } from "./feedScenarios";
import { MemoryNotes } from "./memoryNotes";

export interface FeedFixtureHandle {
  store: FeedStore;
  ui: UiStore;
  notes: MemoryNotes;
  /** A new newest note, routed to the feed as the registry would. */
  add(text: string): Promise<void>;
  /** The note with new text, routed to the feed. */
  setText(id: string, text: string): Promise<void>;
  /** Counts of the feed store's page loads. */
  loads: { loadOlder: number; loadNewer: number; resetToLatest: number };
}

declare global {
  interface Window {
    __feed?: FeedFixtureHandle;
  }
}

const noteCount = 1000;
const dateFormat = new Intl.DateTimeFormat("en", {
  dateStyle: "medium",
  timeStyle: "short",
  timeZone: "UTC",
});

function createFixtureFeed(): FeedFixtureHandle {
  const notes = new MemoryNotes(noteCount);
  const store = createFeedStore(notes.repository());
  const loads = { loadOlder: 0, loadNewer: 0, resetToLatest: 0 };
  for (const name of ["loadOlder", "loadNewer", "resetToLatest"] as const) {
    store.onExecution(name, () => void (loads[name] += 1));
  }
  const route = async (change: { added?: NoteRow[]; updated?: NoteRow[] }): Promise<void> => {
    await store.operations.handleNotesChanged({
      added: change.added ?? [],
      updated: change.updated ?? [],
      deleted: [],
    }).promise;
  };
  return {
    store,
    ui: createUiStore(),
    notes,
    loads,
    add: (text) => route({ added: [notes.add(text)] }),
    setText: (id, text) => route({ updated: [notes.setText(id, text)] }),
  };
}

/** A stand-in for the note card: date, text, and a ring while the note is the jump's anchor. */
function StandInCard({ note, highlighted }: { note: FeedNoteRow; highlighted: boolean }) {
  return (
    <div style={{ padding: "4px 16px" }}>
      <article
        data-note-id={note.id}
        data-highlighted={highlighted ? "" : undefined}
        style={{
          maxWidth: 680,
          margin: "0 auto",
          boxSizing: "border-box",
          padding: "10px 14px",
          borderRadius: "var(--radius4)",
          border: `1px solid ${highlighted ? "var(--blue8)" : "var(--borderColor)"}`,
          background: highlighted ? "var(--blue3)" : "var(--color2)",
          display: "flex",
          flexDirection: "column",
          gap: 2,
        }}
      >
        <Text size={1} color="color10">
          {dateFormat.format(note.created_at)}
        </Text>
        <Text size={4} style={{ lineHeight: "24px", overflowWrap: "anywhere" }}>
          {note.plaintext}
        </Text>
      </article>
    </div>
  );
}

type Scene = "bottom" | "middle" | "jump";

function FeedFixture({ scene }: { scene: Scene }) {
  const [feed] = useState(createFixtureFeed);
  const view = useNoteFeed({ store: feed.store });
  const editingNoteIds = useStoreValue(feed.ui, "editingNoteIds");
  const scroller = useFeedScroller(view, { resetKey: `notes:${feedFilterKey(view.filter)}`, editingNoteIds });

  useEffect(() => {
    window.__feed = feed;
    installFeedScenarios(feed);
    void feed.store.operations.load(null);
  }, [feed]);

  // The scene's own step, a moment after the list first stands at the bottom (the opening scroll
  // has settled by then); "Loading..." until it is done.
  const [phase, setPhase] = useState<"opening" | "staging" | "staged">("opening");
  const opened = scroller.isAtBottomState;
  useEffect(() => {
    if (phase !== "opening" || !opened) return;
    const start = window.setTimeout(() => setPhase("staging"), 400);
    return () => window.clearTimeout(start);
  }, [phase, opened]);
  useEffect(() => {
    if (phase !== "staging") return;
    if (scene === "middle") scroller.scrollContainerRef.current?.scrollBy(0, -1500);
    if (scene === "jump") view.jumpTo(feed.notes.idAt(300));
    const done = window.setTimeout(() => setPhase("staged"), 800);
    return () => window.clearTimeout(done);
  }, [phase]); // eslint-disable-line react-hooks/exhaustive-deps
  const staged = phase === "staged";

  const showButton = !scroller.isAtBottomState && view.totalCount > 0;
  const onPress = (): void => {
    if (view.hasNewer) view.resetToLatest();
    scroller.scrollToEnd();
  };

  return (
    <div
      className="ui-root"
      style={{ height: "100vh", display: "flex", flexDirection: "column", background: "var(--background)" }}
    >
      <FeedList
        view={view}
        scroller={scroller}
        renderRow={(note) => <StandInCard note={note} highlighted={note.id === view.anchorId} />}
        overlay={<ScrollToBottomButton visible={showButton} onPress={onPress} />}
      />
      {!staged && (
        <span style={{ position: "absolute", left: -10_000 }} aria-hidden>
          Loading...
        </span>
      )}
    </div>
  );
}

export const feedFixtures: Readonly<Record<string, ComponentType>> = {
  "feed-bottom": () => <FeedFixture scene="bottom" />,
  "feed-middle": () => <FeedFixture scene="middle" />,
  "feed-jump": () => <FeedFixture scene="jump" />,
};
