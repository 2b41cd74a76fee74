// The task strip at a card's left edge: its state from the note and its project, and what a press
// does in each state.
import type { NoteRow } from "../../db/rows";

export type TaskStripState = "none" | "active" | "done" | "none-frozen" | "active-frozen" | "done-frozen";

export type TaskStripBase = "none" | "active" | "done";

export function taskStripState(
  note: Pick<NoteRow, "is_task" | "is_done">,
  projectArchived: boolean,
): TaskStripState {
  const base: TaskStripBase = note.is_task !== 1 ? "none" : note.is_done === 1 ? "done" : "active";
  return projectArchived ? `${base}-frozen` : base;
}

export function isFrozen(state: TaskStripState): boolean {
  return state.endsWith("-frozen");
}

export function baseState(state: TaskStripState): TaskStripBase {
  return state.replace("-frozen", "") as TaskStripBase;
}

export type TaskStripPress =
  | { operation: "toggleTask"; args: { id: string; isTask: boolean } }
  | { operation: "toggleDone"; args: { id: string; isDone: boolean } };

/** The notes store's operation a press runs; none on a frozen strip. */
export function taskStripPress(state: TaskStripState, id: string, doneList: boolean): TaskStripPress | null {
  switch (state) {
    case "none":
      return { operation: "toggleTask", args: { id, isTask: true } };
    case "active":
      return { operation: "toggleDone", args: { id, isDone: true } };
    case "done":
      // The Done tab reopens the task; everywhere else a second press clears it.
      return doneList
        ? { operation: "toggleDone", args: { id, isDone: false } }
        : { operation: "toggleTask", args: { id, isTask: false } };
    default:
      return null;
  }
}

/** The strip's tooltip key; none when the note is not a task. */
export function taskStripTooltip(
  state: TaskStripState,
  doneList: boolean,
): "notes.markDone" | "notes.markNotDone" | "notes.clearTask" | null {
  const base = baseState(state);
  if (base === "active") return "notes.markDone";
  if (base === "done") return doneList ? "notes.markNotDone" : "notes.clearTask";
  return null;
}
