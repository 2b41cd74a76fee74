// One note as it is stored, for the window's debug mode: the row, the document's meta and
// content, the HTML and the attachment rows, with a button that copies all of it. English only.
import { Dialog } from "radix-ui";
import { Fragment, useEffect, useMemo, useState } from "react";
import { errorMessage } from "../../api/errors";
import type { AttachmentRow, NoteRow } from "../../db";
import { logger } from "../../host/logger";
import { Button } from "../../ui/Button";
import { focusPanel, ShownDialog } from "../../ui/ShownDialog";
import { Divider } from "../../ui/Divider";
import { Overlay } from "../../ui/Overlay";
import { debugCopyText, noteDebugSections } from "./noteDebug";
import { useNoteServices } from "../noteServices";

export interface NoteDebugViewProps {
  note: NoteRow;
  contentHtml: string;
  onClose: () => void;
}

const sectionStyle = {
  margin: 0,
  whiteSpace: "pre-wrap",
  wordBreak: "break-all",
  overflowWrap: "anywhere",
  color: "var(--color)",
} as const;

export function NoteDebugView({ note, contentHtml, onClose }: NoteDebugViewProps) {
  const services = useNoteServices();
  const [attachments, setAttachments] = useState<readonly AttachmentRow[]>([]);
  useEffect(() => {
    let live = true;
    services
      .attachments()
      .listByNoteId(note.id)
      .then(
        (rows) => live && setAttachments(rows),
        () => undefined,
      );
    return () => {
      live = false;
    };
  }, [services, note.id]);

  const sections = useMemo(
    () => noteDebugSections(note, contentHtml, attachments),
    [note, contentHtml, attachments],
  );
  const texts = [sections.summary, sections.meta, sections.dump, sections.html];
  if (sections.attachments !== undefined) texts.push(sections.attachments);

  return (
    <ShownDialog onClose={onClose}>
      <Overlay dim="dark" fixed zIndex={1000} style={{ pointerEvents: "auto" }}>
        <Dialog.Content
          aria-describedby={undefined}
          className="ui-mono-2"
          onOpenAutoFocus={focusPanel}
          style={{
            boxSizing: "border-box",
            maxWidth: "90vw",
            maxHeight: "85vh",
            overflow: "auto",
            padding: "var(--space4)",
            borderRadius: "var(--radius4)",
            background: "var(--background)",
            outline: "none",
          }}
        >
          <Dialog.Title
            style={{ position: "absolute", width: 1, height: 1, overflow: "hidden", clip: "rect(0 0 0 0)" }}
          >
            Note debug view
          </Dialog.Title>
          <div
            style={{
              position: "fixed",
              top: "var(--space4)",
              right: "var(--space4)",
              zIndex: 1001,
              display: "flex",
              gap: "var(--space2)",
            }}
          >
            <Button
              aria-label="Copy debug data"
              onClick={() =>
                void navigator.clipboard?.writeText(debugCopyText(sections)).catch(() => undefined)
              }
            >
              Copy
            </Button>
            <Button circular aria-label="Close debug view" onClick={onClose}>
              ✕
            </Button>
          </div>
          {texts.map((text, i) => (
            <Fragment key={i}>
              {i > 0 && <Divider style={{ margin: "16px 0" }} />}
              <pre className="ui-mono-2" style={sectionStyle}>
                {text}
              </pre>
            </Fragment>
          ))}
        </Dialog.Content>
      </Overlay>
    </ShownDialog>
  );
}

/** The debug view of the note as it is stored now, once read: a feed's row has no document. */
export function StoredNoteDebugView({
  noteId,
  ...shown
}: Omit<NoteDebugViewProps, "note"> & { noteId: string }) {
  const services = useNoteServices();
  const [note, setNote] = useState<NoteRow>();
  const { onClose } = shown;
  useEffect(() => {
    let live = true;
    // With no row to show the view closes again, so that the card's menu can open it anew.
    const nothing = () => live && onClose();
    services
      .notesRepo()
      .getByIdIncludingDeleted(noteId)
      .then(
        (row) => (row ? live && setNote(row) : nothing()),
        (err: unknown) => {
          void logger.error(`read note failed for ${noteId}: ${errorMessage(err)}`);
          nothing();
        },
      );
    return () => {
      live = false;
    };
  }, [services, noteId, onClose]);
  return note ? <NoteDebugView note={note} {...shown} /> : null;
}
