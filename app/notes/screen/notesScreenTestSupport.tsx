// Test support: the notes screen over a notes store of a real account database, real feed stores
// over its repository, the sidebar's stand-ins and a state database with projects, invitations and
// the guide.
// Not part of the product.
import { noteProjector } from "../../docs";
import type { ComponentType, ReactNode } from "react";
import { MemoryRouter } from "react-router";
import { AttachmentsRepository, NotesRepository } from "../../db";
import { createFeedStore, type FeedStore } from "../../stores/feeds/feedStore";
import { invitations } from "../../stores/features/invitationsFeature";
import { guide } from "../../stores/features/guideFeature";
import { jumpToNote } from "../../stores/feeds/jumpToNote";
import type { StoreFixture } from "../../stores/notes/notesStoreTestSupport";
import type { ProjectRow } from "../../db/rows";
import { projectRow } from "../../stores/features/projectRowSupport";
import { projects } from "../../stores/features/projectsFeature";
import { projectsLoaded, selectProject } from "../../stores/features/projectsOps";
import { sessions } from "../../stores/features/sessionsFeature";
import { createDb } from "../../state/tarnlet";
import { DbProvider } from "../../state/tarnlet-react";
import { ShellStoresContext, type ShellStores } from "../../shell/shellStores";
import { sidebarShellStores } from "../../shell/sidebarTestSupport";
import { FeedNoteCardContext, type FeedNoteCardProps } from "../feed/feedNoteCard";
import { NoteServicesContext, sessionNoteServices, type NoteServices } from "../noteServices";
import { UiStoreContext } from "../composer/uiStoreContext";
import {
  NotesScreenServicesContext,
  type NotesScreenServices,
  type NotesTabView,
} from "./notesScreenServices";

export interface ScreenProject {
  id: string;
  name: string;
  color?: string;
  archived?: boolean;
}

export interface NotesScreenSetup {
  projects?: ScreenProject[];
  /** The sidebar's selection: absent for all notes. */
  selected?: string | null;
  card?: ComponentType<FeedNoteCardProps>;
}

function screenProjectRow(p: ScreenProject): ProjectRow {
  return { ...projectRow(p.id, p.name), color: p.color ?? "#3b82f6", archived_at: p.archived ? 5 : null };
}

export function notesScreenParts(fixture: StoreFixture, setup: NotesScreenSetup = {}) {
  const repo = new NotesRepository(fixture.db, noteProjector);
  const feeds = new Map<NotesTabView, FeedStore>(
    (["notes", "todo", "done"] as const).map((view) => [view, createFeedStore(repo)]),
  );
  const feed = (view: NotesTabView): FeedStore => feeds.get(view)!;
  /** The shared feed of the tag overlay. */
  const tagFeed = createFeedStore(repo);
  // The page's features; the settings screen's sessions panel reads its own.
  const db = createDb({ features: { projects, invitations, guide, sessions } });
  db.run(projectsLoaded, {
    rows: (setup.projects ?? []).map(screenProjectRow),
    order: (setup.projects ?? []).map((p) => p.id),
  });
  if ("selected" in setup) db.run(selectProject, setup.selected);
  const shell = sidebarShellStores({
    load: (view, filter) => feed(view as NotesTabView).operations.load(filter).promise,
  });
  const stores = {
    ...shell.stores,
    sidebar: { ...shell.stores.sidebar, feed: (view) => feed(view as NotesTabView) },
  } as ShellStores;
  const services: NotesScreenServices = {
    feed: (view) => (view === "tag" ? tagFeed : feed(view)),
    notes: () => fixture.store,
    notesRepo: () => repo,
    goToNote: (noteId) => jumpToNote(noteId, { notesRepo: repo, stateDb: db, notesFeedStore: feed("notes") }),
    profile: stores.sidebar.profile,
    currentUserId: stores.sidebar.currentUserId,
  };
  // The panels over the screen, its cards and the composer reach the same stores; the files, the
  // push and the opener stay the page's.
  const noteServices: NoteServices = {
    ...sessionNoteServices,
    ui: () => shell.ui,
    notes: () => fixture.store,
    reminderScheduler: () => null,
    attachments: () => new AttachmentsRepository(fixture.db),
    notesRepo: () => repo,
    feeds: () => ({
      register: () => () => undefined,
      require: (name: string) => (name === "tag" ? tagFeed : feed(name as NotesTabView)),
    }),
    goToNote: services.goToNote,
  };
  /** The screen's contexts around `node`; `wrap` adds a router at "/notes". */
  const provide = (node: ReactNode, card = setup.card) => {
    const inner = (
      <ShellStoresContext.Provider value={stores}>
        <NotesScreenServicesContext.Provider value={services}>
          <NoteServicesContext.Provider value={noteServices}>
            <UiStoreContext.Provider value={() => shell.ui}>
              <DbProvider db={db}>{node}</DbProvider>
            </UiStoreContext.Provider>
          </NoteServicesContext.Provider>
        </NotesScreenServicesContext.Provider>
      </ShellStoresContext.Provider>
    );
    return card === undefined ? (
      inner
    ) : (
      <FeedNoteCardContext.Provider value={card}>{inner}</FeedNoteCardContext.Provider>
    );
  };
  const wrap = (node: ReactNode) => provide(<MemoryRouter initialEntries={["/notes"]}>{node}</MemoryRouter>);
  return { repo, feed, tagFeed, db, ui: shell.ui, stores, services, noteServices, provide, wrap };
}
