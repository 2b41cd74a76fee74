// Test support: notes written through the repository from small documents. Not part of the product.
import { makeUpdate, p, tag } from "../docs/testSupport";
import type { NotesRepository } from "./notesRepository";
import type { NoteType } from "./rows";

export interface NoteSpec {
  id: string;
  created_at: number;
  updated_at?: number;
  project_id?: string | null;
  owner_user_id?: string;
  type?: NoteType;
  text?: string;
  tags?: string[];
  meta?: Record<string, unknown>;
}

export function noteDoc(spec: {
  text?: string;
  tags?: string[];
  meta?: Record<string, unknown>;
}): Uint8Array {
  const content = [p(spec.text ?? ""), ...(spec.tags ?? []).map((t) => p(tag(t, t)))];
  return makeUpdate(content, spec.meta ?? {});
}

/** Saves each note (one transaction each), in order. */
export async function seedNotes(repo: NotesRepository, specs: NoteSpec[]): Promise<void> {
  for (const s of specs) {
    await repo.saveContent(
      {
        id: s.id,
        owner_user_id: s.owner_user_id ?? "u1",
        project_id: s.project_id ?? null,
        type: s.type ?? "note",
        created_at: s.created_at,
        updated_at: s.updated_at ?? s.created_at,
        crdt_doc: noteDoc(s),
      },
      { stamp: false },
    );
  }
}
