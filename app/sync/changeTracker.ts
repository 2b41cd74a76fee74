// What one sync pass changed among the notes and profiles, collected as the steps report it, and
// the notesChanged event raised from it.
import type { NotesChange } from "./appEvents";
import { raise } from "./raise";
import type { SyncEngineDeps } from "./types";

/**
 * How applying one pulled entry turned out. "edited": updated, every column a filter reads but
 * the tags as it was.
 */
export type ApplyResult = "project_meta" | "user_profile" | "updated" | "edited" | "added" | "awaiting_key";

/** The fields of a pulled entry the tracker reads. */
export interface TrackedEntry {
  note_id: string;
  project_id?: string | null;
}

export class ChangeTracker {
  readonly updated = new Set<string>();
  /** Of `updated`, the notes every write of which was "edited"; `moved` holds the others. */
  private readonly edited = new Set<string>();
  private readonly moved = new Set<string>();
  readonly added = new Set<string>();
  readonly deleted = new Set<string>();
  readonly profileProjects = new Set<string>();
  personalProfile = false;
  projectsChanged = false;
  invitationsChanged = false;

  recordCrdtResult(result: ApplyResult, entry: TrackedEntry): void {
    switch (result) {
      case "project_meta":
        this.projectsChanged = true;
        break;
      case "user_profile":
        if (entry.project_id) this.profileProjects.add(entry.project_id);
        else this.personalProfile = true;
        break;
      case "updated":
        this.update(entry.note_id, false);
        break;
      case "edited":
        this.update(entry.note_id, true);
        break;
      case "added":
        this.added.add(entry.note_id);
        break;
      case "awaiting_key":
        break;
    }
  }

  private update(noteId: string, edited: boolean): void {
    this.updated.add(noteId);
    if (!edited) this.moved.add(noteId);
    if (edited && !this.moved.has(noteId)) this.edited.add(noteId);
    else this.edited.delete(noteId);
  }

  addDeleted(noteId: string): void {
    this.deleted.add(noteId);
  }

  untrack(noteId: string): void {
    this.updated.delete(noteId);
    this.edited.delete(noteId);
    this.moved.delete(noteId);
    this.added.delete(noteId);
  }

  addProfileProject(projectId: string): void {
    this.profileProjects.add(projectId);
  }

  markProjectsChanged(): void {
    this.projectsChanged = true;
  }

  markInvitationsChanged(): void {
    this.invitationsChanged = true;
  }

  merge(change: NotesChange): void {
    const edited = new Set(change.edited);
    for (const id of change.updated ?? []) this.update(id, edited.has(id));
    for (const id of change.added ?? []) this.added.add(id);
    for (const id of change.deleted ?? []) this.deleted.add(id);
    for (const id of change.profiles?.projects ?? []) this.profileProjects.add(id);
    if (change.profiles?.personal) this.personalProfile = true;
  }

  /**
   * What `toChange` answers, after which the notes and profiles start empty again (the flags for
   * projects and invitations stay): for reporting what is committed before the step goes on.
   */
  takeChange(): NotesChange {
    const change = this.toChange();
    const sets = [this.updated, this.edited, this.moved, this.added, this.deleted, this.profileProjects];
    for (const set of sets) set.clear();
    this.personalProfile = false;
    return change;
  }

  /** Only the non-empty parts; `profiles` when a project's or the personal profile changed. */
  toChange(): NotesChange {
    const change: { -readonly [K in keyof NotesChange]: NotesChange[K] } = {};
    if (this.updated.size > 0) change.updated = [...this.updated];
    if (this.edited.size > 0) change.edited = [...this.edited];
    if (this.added.size > 0) change.added = [...this.added];
    if (this.deleted.size > 0) change.deleted = [...this.deleted];
    if (this.profileProjects.size > 0 || this.personalProfile) {
      change.profiles = {};
      if (this.personalProfile) change.profiles.personal = true;
      if (this.profileProjects.size > 0) change.profiles.projects = [...this.profileProjects];
    }
    return change;
  }
}

/** The union of several changes, in first-seen order, with empty parts left out. */
export function mergeNotesChanges(changes: readonly (NotesChange | void | undefined)[]): NotesChange {
  const tracker = new ChangeTracker();
  for (const change of changes) if (change) tracker.merge(change);
  return tracker.toChange();
}

/** Raises notesChanged only when the change names a note or a profile. */
export function emitNotesChanged(deps: Pick<SyncEngineDeps, "events">, change: NotesChange): void {
  const changed =
    (change.updated?.length ?? 0) > 0 ||
    (change.added?.length ?? 0) > 0 ||
    (change.deleted?.length ?? 0) > 0 ||
    (change.profiles?.projects?.length ?? 0) > 0 ||
    change.profiles?.personal === true;
  if (changed) raise(deps.events.notesChanged, change);
}
