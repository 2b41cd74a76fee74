// Note cards over stand-ins of the stores and the attachment files: a page of cards (plain, open
// and done task, every badge, an overdue reminder, a collapsed note, tiles with their marks) and a
// single note 2,000 px tall. The images are drawn as SVG in the page; nothing is stored.
import { type CSSProperties, type ReactNode, useState } from "react";
import * as Y from "yjs";
import type { NotesRepository } from "../../app/db";
import type { NoteRow } from "../../app/db/rows";
import type { AttachmentRow } from "../../app/db/tableRows";
import { htmlToDoc } from "../../app/docs/index";
import { NoteCard, type NoteCardProps } from "../../app/notes/card/NoteCard";
import { NoteServicesContext, type NoteServices } from "../../app/notes/noteServices";
import { TagsRepoContext } from "../../app/notes/editor/tagsRepoContext";
import { createDb } from "../../app/state/tarnlet";
import { DbProvider } from "../../app/state/tarnlet-react";
import { setDraftsRepository } from "../../app/stores/files/draftAutosave";
import { guide } from "../../app/stores/features/guideFeature";
import { projects } from "../../app/stores/features/projectsFeature";
import { noDrafts, noTags } from "./editorStandIns";
import { standInNoteServices } from "./noteServicesStandIn";

const minute = 60_000;

// The documents of the notes drawn, as the stand-in repository gives them to a card's editor.
const documents = new Map<string, Uint8Array>();

function note(id: string, html: string, extra: Partial<NoteRow> = {}): NoteRow {
  const crdt_doc = Y.encodeStateAsUpdate(htmlToDoc(html));
  documents.set(id, crdt_doc);
  return {
    id,
    owner_user_id: "u1",
    project_id: null,
    created_at: 0,
    updated_at: 0,
    crdt_doc,
    plaintext: null,
    deleted_locally: 0,
    is_task: 0,
    is_done: 0,
    type: "note",
    html,
    archived: 0,
    import_id: null,
    reminder_at: null,
    server_clock: 1,
    dirty: 0,
    dirty_at: null,
    attachment_count: 0,
    ...extra,
  };
}

const swatches = ["#f97316", "#3b82f6", "#22c55e", "#a855f7", "#ec4899"];

function attachmentRow(id: string, marks: Partial<AttachmentRow> = {}): AttachmentRow {
  return {
    id,
    note_id: "tiles",
    mime_type: "image/svg+xml",
    width: 80,
    height: 80,
    pending_upload: 0,
    deleted_locally: 0,
    pending_download: 0,
    filename: null,
    c: null,
    m: null,
    ...marks,
  };
}

const tileRows = [
  attachmentRow("a0"),
  attachmentRow("a1"),
  attachmentRow("a2", { pending_upload: 1 }),
  attachmentRow("a3", { pending_download: 1 }),
];

/** A small picture: a sky, a hill and a sun in the tile's colour. */
function pictureBytes(id: string): Uint8Array {
  const colour = swatches[Number(id.slice(1)) % swatches.length]!;
  return new TextEncoder().encode(
    `<svg xmlns="http://www.w3.org/2000/svg" width="160" height="160">` +
      `<rect width="160" height="160" fill="#bfdbfe"/><circle cx="110" cy="50" r="22" fill="${colour}"/>` +
      `<path d="M0 160 L0 110 Q60 60 160 120 L160 160 Z" fill="#4d7c0f"/></svg>`,
  );
}

function fixtureServices(): NoteServices {
  // The stand-in's reads are plain functions of its own.
  const notesRepo = {
    ...standInNoteServices().notesRepo(),
    getDocument: async (id: string) => documents.get(id),
  } as NotesRepository;
  return standInNoteServices({
    notesRepo: () => notesRepo,
    attachments: () => ({
      listByNoteId: async (noteId) => (noteId === "tiles" ? tileRows : []),
      softDelete: async () => undefined,
    }),
    readAttachment: async (id) => pictureBytes(id),
  });
}

/** The stand-ins around a scrolling page of cards. */
function CardsHost({ style, children }: { style: CSSProperties; children: ReactNode }) {
  const [made] = useState(() => {
    setDraftsRepository(noDrafts);
    return { services: fixtureServices(), db: createDb({ features: { projects, guide } }) };
  });
  return (
    <DbProvider db={made.db}>
      <NoteServicesContext.Provider value={made.services}>
        <TagsRepoContext.Provider value={noTags}>
          <div
            className="ui-root"
            style={{ boxSizing: "border-box", height: "100vh", overflow: "auto", ...style }}
          >
            {children}
          </div>
        </TagsRepoContext.Provider>
      </NoteServicesContext.Provider>
    </DbProvider>
  );
}

const base = { highlight: false, projectArchived: false, shared: false };

const longText = Array.from(
  { length: 14 },
  (_, i) =>
    `<p>${i + 1}. Pack the ${["boots", "tent", "stove", "maps", "torch", "gloves", "tea"][i % 7]} for the trip.</p>`,
).join("");

function cardList(now: number): NoteCardProps[][] {
  return [
    [
      {
        ...base,
        note: note(
          "plain",
          '<p>Call the <strong>plumber</strong> about the <mention text="home" indicator="#" tag="home">home</mention> sink, see <a href="https://example.com/taps" target="_blank" rel="noopener noreferrer nofollow">example.com/taps</a>.</p>',
          { dirty: 1 },
        ),
      },
      { ...base, note: note("open", "<p>Renew the passport before March</p>", { is_task: 1 }) },
      { ...base, note: note("done", "<p>Book the sauna for Friday</p>", { is_task: 1, is_done: 1 }) },
      {
        ...base,
        note: note("badges", "<p>Quarterly plan: draft the budget and send it round.</p>", {
          archived: 1,
          reminder_at: now + 3 * 60 * minute,
        }),
        projectName: "Work",
        projectColor: "#3b82f6",
        shared: true,
        ownerName: "Ann Example",
      },
      {
        ...base,
        note: note("overdue", "<p>Water the plants</p>", { is_task: 1, reminder_at: now - 5 * minute }),
        projectName: "Garden",
        projectColor: "#ffc53d",
        projectArchived: true,
      },
    ],
    [
      {
        ...base,
        note: note("tiles", "<p>Photos from the lake</p>", { attachment_count: tileRows.length }),
      },
      { ...base, note: note("collapsed", `<h2>Packing list</h2>${longText}${longText}`) },
    ],
  ];
}

function NoteCardsFixture() {
  const [columns] = useState(() => cardList(Date.now()));
  return (
    <CardsHost
      style={{
        padding: "var(--space5) var(--space4)",
        display: "flex",
        flexDirection: "row",
        gap: "var(--space4)",
        alignItems: "flex-start",
      }}
    >
      {columns.map((cards, i) => (
        <div
          key={i}
          style={{
            flex: "1 1 0",
            minWidth: 0,
            display: "flex",
            flexDirection: "column",
            gap: "var(--space5)",
          }}
        >
          {cards.map((props) => (
            <NoteCard key={props.note.id} {...props} />
          ))}
        </div>
      ))}
    </CardsHost>
  );
}

const tallText = Array.from({ length: 84 }, (_, i) => `<p>Line ${i + 1} of a long note</p>`).join("");

/** One note of about 2,000 px, for the collapse and the menu at the window's corner (the card
 * reaches the window's right edge). */
function TallNoteFixture() {
  const [tall] = useState(() => note("tall", tallText));
  return (
    <CardsHost style={{ padding: "var(--space5) 0 0 var(--space5)", scrollbarWidth: "none" }}>
      <NoteCard {...base} note={tall} />
    </CardsHost>
  );
}

export const noteCardFixtures = {
  "note-cards": NoteCardsFixture,
  "note-card-tall": TallNoteFixture,
};
