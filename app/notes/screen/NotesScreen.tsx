// notes/screen/: the notes screen itself: its header, tabs, filter menu, state, services, the
// projects it reads, and the test support that mounts it.

// The main view of "/notes": the tabs Notes, Todo, Done and Search over the feed that follows the
// sidebar's selection and the archived switch, the filter menu and, on the Notes tab, the
// composer (or, for an archived project, a hint that it takes no notes).
import "./notesScreen.css";
import { type ReactNode, useCallback, useContext, useEffect, useMemo, useRef } from "react";
import { useTranslation } from "react-i18next";
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import { markStartup } from "../../host/startupMarks";
import { useScopedStore, useStoreValue } from "../../state/corvel-react";
import { useDb } from "../../state/tarnlet-react";
import { feedFilterKey } from "../../stores/feeds/feedFilter";
import { useFeedLoader } from "../../stores/feeds/feedLoader";
import { firstScreenShownAfter } from "../../stores/session/firstScreen";
import { isGuideNoteJustAdded } from "../../stores/features/guideJustAdded";
import { startGuide } from "../../stores/features/guideOps";
import { useProjectView } from "../../stores/features/projectsHooks";
import { useProfileProjectOwners } from "../../stores/features/useProfileProjectOwners";
import { Text } from "../../ui/Text";
import { useFeedNoteCard } from "../feed/feedNoteCard";
import { FilterMenu } from "./FilterMenu";
import { noteBadges, type ProjectFacts } from "../feed/cardProjectFacts";
import { NoteFeedArea } from "../feed/NoteFeedArea";
import { NotesComposer } from "../composer/NotesComposer";
import { UiStoreContext } from "../composer/uiStoreContext";
import { NotesHeader } from "./NotesHeader";
import { useNotesScreenServices } from "./notesScreenServices";
import { createNotesScreenState, type MenuPosition, type NotesScreenStateStore } from "./notesScreenState";
import { asNotesTab, type NotesTab, tabFilter, tabView } from "./notesTabs";
import { PanelCardContext, type PanelCardRenderer } from "../panels/panelCard";
import { RemindersPanel } from "../panels/RemindersPanel";
import { SearchArea } from "../feed/SearchArea";
import { TagOverlay } from "../panels/TagOverlay";
import { useFeedScroller } from "../feed/useFeedScroller";
import { useNoteFeed } from "../feed/useNoteFeed";
import { useNotesProjects } from "./useNotesProjects";

const logged = (what: string) => (e: unknown) => void logger.error(`${what}: ${errorMessage(e)}`);

export interface NotesScreenProps {
  /** Shown in the header between the tabs and the filter button: the window's connection state. */
  status?: ReactNode;
}

export function NotesScreen({ status }: NotesScreenProps) {
  return <NotesScreenView state={useScopedStore(() => createNotesScreenState(), [])} status={status} />;
}

/** `state`: the screen's own state (the fixture page starts it with the menu open). */
export function NotesScreenView({ state, status }: NotesScreenProps & { state: NotesScreenStateStore }) {
  markStartup("notes screen rendered");
  const { t } = useTranslation();
  const services = useNotesScreenServices();
  const ui = useContext(UiStoreContext);
  const uiStore = ui();
  const db = useDb();
  const loader = useFeedLoader(ui, services.feed);
  const tab = asNotesTab(useStoreValue(uiStore, "notesTab"));
  const editingNoteIds = useStoreValue(uiStore, "editingNoteIds");
  const view = tabView(tab);
  const selection = useProjectView();
  const showArchived = selection.showArchived;
  const filter = useMemo(() => tabFilter(view, selection), [view, selection]);
  const notesStore = services.notes();
  const menu = useStoreValue(state, "menu");

  // The feed of the tab's view is the active one, except while a tag overlay shows over the screen
  // (as when the screen comes back with one still open): its feed stays the active one until it
  // closes and hands over to the tab's. A feed never loaded loads now.
  useEffect(() => {
    if (uiStore.get("tagOverlay") === null) uiStore.operations.setActiveFeed({ view });
    if (services.feed(view).get("state").pages.length === 0)
      loader.loadFeedView({ view }).catch(logged("loading the feed"));
  }, [view]); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => {
    try {
      db.run(startGuide);
    } catch (e) {
      logged("starting the guide")(e);
    }
  }, [db]);

  const feedView = useNoteFeed({ store: services.feed(view), filter });
  // The window's first screen is up once its feed's first window has been drawn (the list starts
  // at the bottom a frame after it is laid out).
  useEffect(() => {
    if (!feedView.isLoading) firstScreenShownAfter(2);
  }, [feedView.isLoading]);
  const scroller = useFeedScroller(feedView, {
    resetKey: `${view}:${feedFilterKey(filter)}`,
    editingNoteIds,
    isGuideNoteJustAdded: (noteId) => isGuideNoteJustAdded(db, noteId),
  });

  const projects = useNotesProjects();
  const searchNotes = useStoreValue(notesStore, "notes");
  const projectIds = useMemo(() => {
    const ids = new Set<string>();
    for (const note of tab === "search" ? searchNotes : feedView.notes)
      if (note.project_id !== null) ids.add(note.project_id);
    return [...ids];
  }, [tab, searchNotes, feedView.notes]);
  const membership = useProfileProjectOwners(
    projectIds,
    services.profile(),
    services.currentUserId() ?? null,
  );
  const facts: ProjectFacts = useMemo(
    () => ({
      projectMap: projects.projectMap,
      archivedProjectIds: projects.archivedProjectIds,
      ownerNames: membership.ownerNames,
      sharedProjectIds: membership.sharedProjectIds,
      currentUserId: membership.currentUserId,
    }),
    [projects, membership],
  );

  // The panels over the screen show their notes with the same cards, every project note's pill;
  // their task strips are never frozen, not even for an archived project's notes.
  const Card = useFeedNoteCard();
  const panelCard = useCallback<PanelCardRenderer>(
    ({ note, highlight, onJumpToNote }) => (
      <Card
        note={note}
        highlight={highlight}
        {...noteBadges(note, facts)}
        projectArchived={false}
        onJumpToNote={onJumpToNote}
      />
    ),
    [Card, facts],
  );

  // A tab waits for its feed; a later press wins over one whose feed arrives after it.
  const tabRequest = useRef(0);
  const onTab = useCallback(
    (next: NotesTab) => {
      const selectTab = async () => {
        const request = ++tabRequest.current;
        if (next !== "search") await loader.loadFeedView({ view: tabView(next) });
        if (request === tabRequest.current) uiStore.operations.setNotesTab(next);
      };
      void selectTab().catch(logged("changing the tab"));
    },
    [loader, uiStore],
  );
  const onFilterMenu = useCallback((position: MenuPosition) => state.operations.openMenu(position), [state]);
  const toNote = useCallback(
    (noteId: string) => {
      uiStore.operations.setNotesTab("notes");
      services.goToNote(noteId).catch(logged("going to the note"));
    },
    [uiStore, services],
  );

  const selected = selection.selectedProjectId;
  const selectedArchived = typeof selected === "string" && projects.archivedProjectIds.has(selected);

  // The virtual list renders this screen again for each change of its own (the rows measured, the
  // opening scroll, every scroll that moves the rows): the parts that do not follow the list are
  // the same elements then, and are not rendered again.
  const header = useMemo(
    () => <NotesHeader tab={tab} onTab={onTab} onFilterMenu={onFilterMenu} status={status} />,
    [tab, onTab, onFilterMenu, status],
  );
  const { virtualizer, scrollToEnd } = scroller;
  const composerScroller = useMemo(() => ({ virtualizer, scrollToEnd }), [virtualizer, scrollToEnd]);
  const composer = useMemo(
    () => (
      <NotesComposer
        feedView={feedView}
        scroller={composerScroller}
        selectedProjectId={selected}
        projects={projects.active}
      />
    ),
    [feedView, composerScroller, selected, projects.active],
  );
  const panels = useMemo(
    () => (
      <PanelCardContext.Provider value={panelCard}>
        <TagOverlay />
        <RemindersPanel />
      </PanelCardContext.Provider>
    ),
    [panelCard],
  );

  return (
    <div className="notes-screen">
      {header}
      {tab === "search" ? (
        <SearchArea state={state} store={notesStore} facts={facts} onSelect={toNote} />
      ) : (
        <NoteFeedArea
          view={feedView}
          scroller={scroller}
          tabView={view}
          filter={filter}
          facts={facts}
          onJumpToNote={tab === "notes" ? undefined : toNote}
        />
      )}
      {tab === "notes" &&
        (selectedArchived ? (
          <Text as="div" size={2} color="color11" className="notes-archived-hint">
            {t("projects.archivedComposerHint")}
          </Text>
        ) : (
          <div className="notes-composer-area">{composer}</div>
        ))}
      {panels}
      {menu !== null && (
        <FilterMenu
          position={menu}
          filter={filter}
          showArchived={showArchived}
          onClose={() => state.operations.closeMenu()}
          state={state}
        />
      )}
    </div>
  );
}
