// Test support, not part of the product: an account's database with the repositories the export
// archive reads and writes, and its projects, notes and attachment rows, one line each.
import { noteProjector } from "./projection";
import { randomKey } from "../crypto/random";
import { uuidv7 } from "../crypto/uuid";
import { AttachmentsRepository } from "../db/attachmentsRepository";
import { NotesRepository } from "../db/notesRepository";
import { ProjectsRepository } from "../db/projectsRepository";
import type { DbAdapter } from "../db/types";
import { jsonToDoc } from "./jsonToDoc";

/** The user whose notes the archive tests write. */
export const ARCHIVE_USER = "0190a000-0000-7000-8000-000000000001";

export interface ArchiveSpace {
  db: DbAdapter;
  notesRepo: NotesRepository;
  projectsRepo: ProjectsRepository;
  attachmentsRepo: AttachmentsRepository;
}

export function archiveSpace(db: DbAdapter): ArchiveSpace {
  return {
    db,
    notesRepo: new NotesRepository(db, noteProjector),
    projectsRepo: new ProjectsRepository(db),
    attachmentsRepo: new AttachmentsRepository(db),
  };
}

/** A document of one paragraph of `text`. */
export const paragraphDoc = (text: string) =>
  jsonToDoc({ content: [{ type: "paragraph", content: [{ type: "text", text }] }] });

/** A new project of that name; answers its id. */
export async function addProject(
  s: ArchiveSpace,
  name: string,
  extra: { archived?: boolean; import_id?: string } = {},
): Promise<string> {
  const id = uuidv7();
  await s.db.transaction((tx) =>
    s.projectsRepo.withTx(tx).insert({
      id,
      name,
      color: "#112233",
      sort_order: 0,
      encryption_key: randomKey(),
      meta_note_id: null,
      import_id: extra.import_id ?? null,
      created_at: 1,
      updated_at: 1,
    }),
  );
  if (extra.archived) await s.projectsRepo.updateMeta(id, { archived_at: 5 });
  return id;
}

/** A new note of the user's (of one paragraph of `text` unless `doc` is given); answers its id. */
export async function addNote(
  s: ArchiveSpace,
  projectId: string | null,
  text: string,
  createdAt: number,
  doc = paragraphDoc(text),
): Promise<string> {
  const id = uuidv7();
  await s.notesRepo.saveContent({
    id,
    owner_user_id: ARCHIVE_USER,
    project_id: projectId,
    created_at: createdAt,
    updated_at: createdAt,
    crdt_doc: doc,
  });
  return id;
}

/** A new attachment row of a 4 x 3 PNG on the note, its file not written; answers its id. */
export async function addAttachmentRow(s: ArchiveSpace, noteId: string): Promise<string> {
  const id = uuidv7();
  await s.attachmentsRepo.insertPending({ id, note_id: noteId, mime_type: "image/png", width: 4, height: 3 });
  return id;
}
