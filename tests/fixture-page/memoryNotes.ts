// The notes a feed fixture pages through, held in the page: the paging and counting of the notes
// repository (keyset order on created_at and id, all notes, no filter) over a sorted list. The
// fixture page has no host behind it.
import type { NoteAnchor, NoteRow, NotesRepository, PageDirection } from "../../app/db";
import { compareNotes } from "../../app/stores/feeds/feedPages";
import { noteId, noteRow } from "../../app/stores/feeds/feedTestSupport";
import { seededRandom } from "../support/seededRandom";

const words = "plan call list idea draft note milk trip book fix read send check".split(" ");
const hourMs = 3_600_000;
const firstCreatedAt = Date.UTC(2026, 0, 1, 8);

/** Note text of one to about eight lines, the same for every run. */
function sampleText(n: number, random: () => number): string {
  const length = 8 + Math.floor(random() ** 2 * 520);
  const parts = [`Note ${n + 1}`];
  while (parts.join(" ").length < length) parts.push(words[Math.floor(random() * words.length)]!);
  return parts.join(" ");
}

export class MemoryNotes {
  private notes: NoteRow[] = [];
  private gate: Promise<void> | null = null;
  private openGate: (() => void) | null = null;

  /** Holds every read until `resume`, so a test can look at the list between a request and its rows. */
  pause(): void {
    this.gate ??= new Promise((resolve) => (this.openGate = resolve));
  }

  resume(): void {
    this.openGate?.();
    this.gate = null;
    this.openGate = null;
  }

  private async passGate(): Promise<void> {
    if (this.gate !== null) await this.gate;
  }

  constructor(count: number, seed = 45) {
    const random = seededRandom(seed);
    for (let n = 0; n < count; n++) this.notes.push(this.row(n, sampleText(n, random)));
  }

  private row(n: number, plaintext: string): NoteRow {
    const createdAt = firstCreatedAt + n * hourMs;
    return noteRow({ id: noteId(n), created_at: createdAt, updated_at: createdAt, plaintext });
  }

  get size(): number {
    return this.notes.length;
  }

  idAt(position: number): string {
    return this.notes[position]!.id;
  }

  /** A new newest note. */
  add(plaintext: string): NoteRow {
    const row = this.row(this.notes.length, plaintext);
    this.notes.push(row);
    return row;
  }

  /** The note with new text, in its place. */
  setText(id: string, plaintext: string): NoteRow {
    const at = this.notes.findIndex((n) => n.id === id);
    const row = { ...this.notes[at]!, plaintext };
    this.notes[at] = row;
    return row;
  }

  private before(anchor: NoteAnchor): number {
    let low = 0;
    let high = this.notes.length;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (compareNotes(this.notes[mid]!, anchor) < 0) low = mid + 1;
      else high = mid;
    }
    return low;
  }

  /** The repository's reads that a feed store and a card's editor make. */
  repository(): NotesRepository {
    const source: Pick<
      NotesRepository,
      | "listPage"
      | "newestPage"
      | "listAround"
      | "countBefore"
      | "countAll"
      | "matchingIds"
      | "getById"
      | "getDocument"
    > = {
      newestPage: async (limit: number) => ({
        rows: await source.listPage(null, "older", limit),
        total: this.notes.length,
      }),
      listPage: async (anchor: NoteAnchor | null, direction: PageDirection, limit: number) => {
        await this.passGate();
        if (direction === "older") {
          const end = anchor === null ? this.notes.length : this.before(anchor);
          return this.notes.slice(Math.max(0, end - limit), end).reverse();
        }
        const from = anchor === null ? 0 : this.before(anchor) + 1;
        return this.notes.slice(from, from + limit);
      },
      listAround: async (id: string, before: number, after: number) => {
        await this.passGate();
        const at = this.notes.findIndex((n) => n.id === id);
        return at < 0 ? [] : this.notes.slice(Math.max(0, at - before), at + after + 1);
      },
      countBefore: async (row: NoteAnchor) => this.before(row),
      countAll: async () => this.notes.length,
      matchingIds: async (ids: readonly string[]) => new Set(ids),
      getById: async (id: string) => this.notes.find((n) => n.id === id),
      getDocument: async (id: string) => this.notes.find((n) => n.id === id)?.crdt_doc,
    };
    return source as unknown as NotesRepository;
  }
}
