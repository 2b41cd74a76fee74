// The note dialogs and the panels over the notes screen: the image viewer on two images, the move,
// debug and reminder dialogs, the reminders panel and the tag overlay (over notes held in the page,
// drawn with the panels' stand-in card), and the probe that turns images into PNG in the engine.
import { type ComponentType, useEffect, useState } from "react";
import type { AttachmentRow, FeedNoteRow, NoteRow } from "../../app/db";
import { htmlToDoc } from "../../app/docs/htmlToDoc";
import { AttachmentViewer } from "../../app/notes/viewer/AttachmentViewer";
import { MoveToProjectDialog } from "../../app/notes/dialogs/MoveToProjectDialog";
import { NoteBadges } from "../../app/notes/card/NoteBadges";
import { NoteDebugView } from "../../app/notes/dialogs/NoteDebugView";
import { NoteServicesContext } from "../../app/notes/noteServices";
import { PanelCardContext } from "../../app/notes/panels/panelCard";
import { toPngBlob } from "../../app/notes/viewer/pngBlob";
import { ReminderDialog } from "../../app/notes/dialogs/ReminderDialog";
import { RemindersPanel } from "../../app/notes/panels/RemindersPanel";
import { TagOverlay } from "../../app/notes/panels/TagOverlay";
import { createDb } from "../../app/state/tarnlet";
import { DbProvider } from "../../app/state/tarnlet-react";
import { createFeedStore } from "../../app/stores/feeds/feedStore";
import { noteRow } from "../../app/stores/feeds/feedTestSupport";
import { projectRow } from "../../app/stores/features/projectRowSupport";
import { projects } from "../../app/stores/features/projectsFeature";
import { projectsLoaded } from "../../app/stores/features/projectsOps";
import { Backdrop } from "./Backdrop";
import { MemoryNotes } from "./memoryNotes";
import { standInNoteServices } from "./noteServicesStandIn";
import * as Y from "yjs";

/** A picture of a landscape as an SVG data URL, in the colours given. */
function sceneImage(sky: string, ground: string, sun: string): string {
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="960" height="600" viewBox="0 0 960 600">
    <rect width="960" height="600" fill="${sky}"/>
    <circle cx="700" cy="170" r="80" fill="${sun}"/>
    <path d="M0 420 L220 250 L420 400 L600 280 L960 460 L960 600 L0 600 Z" fill="${ground}"/>
  </svg>`;
  return `data:image/svg+xml,${encodeURIComponent(svg)}`;
}

const viewerImages = [
  { id: "a1", url: sceneImage("#9ecbff", "#2f7d4f", "#ffd166") },
  { id: "a2", url: sceneImage("#ffb4a2", "#6d597a", "#ffe5d9") },
];

function projectsDb() {
  const db = createDb({ features: { projects } });
  const colors = ["#e5484d", "#30a46c", "#0090ff", "#8e4ec6"];
  const rows = ["Work", "Home", "Travel", "Old plans"].map((name, i) => ({
    ...projectRow(`p${i}`, name),
    color: colors[i]!,
    created_at: i + 1,
    archived_at: name === "Old plans" ? 5 : null,
  }));
  db.run(projectsLoaded, { rows, order: [] });
  return db;
}

function ViewerFixture() {
  return (
    <div className="ui-root" style={{ minHeight: "100vh" }}>
      <AttachmentViewer
        attachments={viewerImages}
        initialIndex={0}
        onClose={() => undefined}
        onDelete={() => undefined}
      />
    </div>
  );
}

function MoveFixture() {
  const [db] = useState(projectsDb);
  const [services] = useState(() => standInNoteServices());
  return (
    <NoteServicesContext value={services}>
      <DbProvider db={db}>
        <Backdrop>
          <MoveToProjectDialog note={{ id: "n1", project_id: "p0" }} onClose={() => undefined} />
        </Backdrop>
      </DbProvider>
    </NoteServicesContext>
  );
}

const debugHtml =
  '<p>Call <strong>Anna</strong> about the <a href="https://example.com/trip">trip</a></p><ul><li><p>tickets</p></li><li><p>hotel</p></li></ul>';

function debugNote(): NoteRow {
  const doc = htmlToDoc(debugHtml);
  doc.getMap("meta").set("is_task", true);
  doc.getMap("meta").set("timestamp", Date.UTC(2026, 2, 1, 9));
  const crdt_doc = Y.encodeStateAsUpdate(doc);
  doc.destroy();
  return noteRow({
    id: "0b7c5e2a-41d4-4c8e-9a51-7f3e2d9c1a60",
    owner_user_id: "u-4d2f",
    created_at: Date.UTC(2026, 2, 1, 9),
    updated_at: Date.UTC(2026, 2, 1, 10, 30),
    crdt_doc,
    plaintext: "Call Anna about the trip\ntickets\nhotel",
    attachment_count: 1,
    dirty: 1,
    html: debugHtml,
  });
}

const debugAttachment: AttachmentRow = {
  id: "f3a1c9e0-8b2d-4e5f-a6b7-c8d9e0f1a2b3",
  note_id: "0b7c5e2a-41d4-4c8e-9a51-7f3e2d9c1a60",
  mime_type: "image/jpeg",
  filename: "boarding-pass.jpg",
  width: 1200,
  height: 800,
  c: null,
  m: null,
  pending_upload: 1,
  pending_download: 0,
  deleted_locally: 0,
};

function DebugFixture() {
  const [note] = useState(debugNote);
  const [services] = useState(() =>
    standInNoteServices({
      attachments: () => ({ listByNoteId: async () => [debugAttachment], softDelete: async () => undefined }),
    }),
  );
  return (
    <NoteServicesContext value={services}>
      <Backdrop>
        <NoteDebugView note={note} contentHtml={debugHtml} onClose={() => undefined} />
      </Backdrop>
    </NoteServicesContext>
  );
}

function ReminderFixture() {
  const [services] = useState(() => standInNoteServices());
  return (
    <NoteServicesContext value={services}>
      <Backdrop>
        <ReminderDialog noteId="n1" onClose={() => undefined} />
      </Backdrop>
    </NoteServicesContext>
  );
}

/** A plain card with the reminder pill hung over its top edge, as the note card draws it. */
function ReminderCard({ note, index }: { note: FeedNoteRow; index: number }) {
  const [at] = useState(() => Date.now() + (index + 1) * 3_600_000);
  return (
    <article className="note-card" data-note-id={note.id} style={{ padding: "10px 14px" }}>
      <NoteBadges note={{ archived: 0, reminder_at: at }} onProjectPress={() => undefined} />
      <span className="ui-body-4">{note.plaintext}</span>
    </article>
  );
}

/** The panels over a screen of the size of the notes screen; their feeds hold notes of the page. */
function PanelFixture({ panel }: { panel: "reminders" | "tag" }) {
  const [db] = useState(projectsDb);
  const [services] = useState(() => {
    const reminderNotes = new MemoryNotes(6, 7);
    const tagNotes = new MemoryNotes(9, 11);
    const made = standInNoteServices({ notesRepo: () => reminderNotes.repository() });
    made.feeds().register("tag", createFeedStore(tagNotes.repository()));
    if (panel === "reminders") made.ui().operations.openReminders();
    else made.ui().operations.openTagOverlay({ tag: "Work", jump: tagNotes.idAt(4) });
    return made;
  });
  const panels = (
    <div className="ui-root" style={{ position: "relative", height: "100vh", overflow: "hidden" }}>
      <RemindersPanel />
      <TagOverlay />
    </div>
  );
  return (
    <NoteServicesContext value={services}>
      <DbProvider db={db}>
        {panel === "reminders" ? (
          <PanelCardContext value={({ note }) => <ReminderCard note={note} index={note.created_at % 5} />}>
            {panels}
          </PanelCardContext>
        ) : (
          panels
        )}
      </DbProvider>
    </NoteServicesContext>
  );
}

export interface PngProbeResult {
  type: string;
  width: number;
  height: number;
  /** The bytes came back as they went in. */
  unchanged: boolean;
}

declare global {
  interface Window {
    pngProbe?: (kind: "jpeg" | "png", refuseFetch?: boolean) => Promise<PngProbeResult>;
  }
}

/**
 * Makes a 300 x 200 image of the kind in the engine, hands its URL to `toPngBlob` and describes
 * what came out; `refuseFetch` makes the page's fetch fail as the host's policy makes it for URLs
 * that are not the host's or the server's.
 */
async function pngProbe(kind: "jpeg" | "png", refuseFetch = false): Promise<PngProbeResult> {
  const canvas = document.createElement("canvas");
  canvas.width = 300;
  canvas.height = 200;
  const context = canvas.getContext("2d")!;
  context.fillStyle = "#0090ff";
  context.fillRect(0, 0, 300, 200);
  context.fillStyle = "#ffc53d";
  context.fillRect(40, 30, 120, 90);
  const source = await new Promise<Blob>((resolve) =>
    canvas.toBlob((b) => resolve(b!), `image/${kind}`, 0.9),
  );
  const url = URL.createObjectURL(source);
  const fetch = window.fetch;
  if (refuseFetch) window.fetch = () => Promise.reject(new TypeError("Refused to connect"));
  try {
    const png = await toPngBlob(url);
    const bitmap = await createImageBitmap(png);
    const [before, after] = await Promise.all([source.arrayBuffer(), png.arrayBuffer()]);
    const same =
      before.byteLength === after.byteLength &&
      new Uint8Array(before).every((b, i) => b === new Uint8Array(after)[i]);
    const result = { type: png.type, width: bitmap.width, height: bitmap.height, unchanged: same };
    bitmap.close();
    return result;
  } finally {
    window.fetch = fetch;
    URL.revokeObjectURL(url);
  }
}

function PngProbeFixture() {
  useEffect(() => {
    window.pngProbe = pngProbe;
  }, []);
  return <div className="ui-root">PNG probe</div>;
}

export const noteDialogFixtures: Readonly<Record<string, ComponentType>> = {
  "attachment-viewer": ViewerFixture,
  "move-dialog": MoveFixture,
  "note-debug-view": DebugFixture,
  "reminder-dialog": ReminderFixture,
  "reminders-panel": () => <PanelFixture panel="reminders" />,
  "tag-overlay": () => <PanelFixture panel="tag" />,
  "png-probe": PngProbeFixture,
};
