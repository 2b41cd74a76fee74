// A feed's window as pages of notes, oldest first, and the few operations on it.
import type { NoteAnchor, FeedNoteRow } from "../../db";

import { feedWindowLimit } from "./feedConstants";

/** Where a page starts or ends: `created_at` and `id` of a note. */
export type FeedCursor = NoteAnchor;

export interface FeedPage {
  /** Oldest first. */
  readonly notes: readonly FeedNoteRow[];
  readonly oldestCreatedAt: number | null;
  readonly oldestId: string | null;
  readonly newestCreatedAt: number | null;
  readonly newestId: string | null;
}

/** The order of notes in every feed: `created_at` ascending, ties by `id` in code-unit order. */
export function compareNotes(a: NoteAnchor, b: NoteAnchor): number {
  if (a.created_at !== b.created_at) return a.created_at < b.created_at ? -1 : 1;
  if (a.id === b.id) return 0;
  return a.id < b.id ? -1 : 1;
}

/** A page of `notes`, which must already be oldest first. */
export function makePage(notes: readonly FeedNoteRow[]): FeedPage {
  const first = notes[0];
  const last = notes[notes.length - 1];
  return {
    notes,
    oldestCreatedAt: first?.created_at ?? null,
    oldestId: first?.id ?? null,
    newestCreatedAt: last?.created_at ?? null,
    newestId: last?.id ?? null,
  };
}

/** `notes` cut into pages of `size`, the last one shorter. */
export function chunkPages(notes: readonly FeedNoteRow[], size: number): FeedPage[] {
  const pages: FeedPage[] = [];
  for (let i = 0; i < notes.length; i += size) pages.push(makePage(notes.slice(i, i + size)));
  return pages;
}

/** The page's first ("oldest") or last ("newest") note as a cursor; null for an empty or absent page. */
export function pageCursor(page: FeedPage | undefined, end: "oldest" | "newest"): FeedCursor | null {
  if (page === undefined) return null;
  const createdAt = end === "oldest" ? page.oldestCreatedAt : page.newestCreatedAt;
  const id = end === "oldest" ? page.oldestId : page.newestId;
  return createdAt === null || id === null ? null : { created_at: createdAt, id };
}

export function sameCursor(a: FeedCursor | null, b: FeedCursor | null): boolean {
  return a === null || b === null ? a === b : a.created_at === b.created_at && a.id === b.id;
}

function noteCount(pages: readonly FeedPage[]): number {
  let n = 0;
  for (const page of pages) n += page.notes.length;
  return n;
}

/**
 * Drops whole pages from one end until at most `limit` notes remain, never the page at the other
 * end. "older" drops the oldest pages and gives the number of notes dropped (the caller moves its
 * start index by it); "newer" drops the newest and gives 0.
 */
export function trimWindow(
  pages: readonly FeedPage[],
  side: "older" | "newer",
  limit: number = feedWindowLimit,
): { pages: FeedPage[]; evicted: number } {
  const kept = [...pages];
  let remaining = noteCount(kept);
  let dropped = 0;
  while (remaining > limit && kept.length > 1) {
    const page = side === "older" ? kept.shift()! : kept.pop()!;
    remaining -= page.notes.length;
    dropped += page.notes.length;
  }
  return { pages: kept, evicted: side === "older" ? dropped : 0 };
}

/** The notes of all pages in order, each id once (its first occurrence wins). */
export function flattenPages(pages: readonly FeedPage[]): FeedNoteRow[] {
  const seen = new Set<string>();
  const notes: FeedNoteRow[] = [];
  for (const page of pages) {
    for (const note of page.notes) {
      if (seen.has(note.id)) continue;
      seen.add(note.id);
      notes.push(note);
    }
  }
  return notes;
}
