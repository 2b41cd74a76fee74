import { describe, expect, it, vi } from "vitest";
import type { NotesChange } from "./appEvents";
import { ChangeTracker, emitNotesChanged, mergeNotesChanges } from "./changeTracker";

describe("ChangeTracker", () => {
  it("sorts applied entries by their result and keeps first-seen order", () => {
    const t = new ChangeTracker();
    t.recordCrdtResult("updated", { note_id: "n2" });
    t.recordCrdtResult("added", { note_id: "n1" });
    t.recordCrdtResult("updated", { note_id: "n3" });
    t.recordCrdtResult("updated", { note_id: "n2" });
    t.recordCrdtResult("awaiting_key", { note_id: "n9" });
    t.recordCrdtResult("user_profile", { note_id: "pp", project_id: "p1" });
    t.recordCrdtResult("user_profile", { note_id: "mine", project_id: null });
    t.recordCrdtResult("project_meta", { note_id: "meta", project_id: "p2" });
    t.addDeleted("n3");
    t.untrack("n3");
    t.merge({ added: ["n4"], profiles: { projects: ["p1", "p3"] } });
    expect(t.projectsChanged).toBe(true);
    expect(t.invitationsChanged).toBe(false);
    expect(t.toChange()).toEqual({
      updated: ["n2"],
      added: ["n1", "n4"],
      deleted: ["n3"],
      profiles: { personal: true, projects: ["p1", "p3"] },
    });
  });

  const edit = (t: ChangeTracker, id: string) => t.recordCrdtResult("edited", { note_id: id });
  const update = (t: ChangeTracker, id: string) => t.recordCrdtResult("updated", { note_id: id });
  it.each<[string, (t: ChangeTracker) => void, NotesChange]>([
    ["edited twice", (t) => [edit(t, "a"), edit(t, "a")], { updated: ["a"], edited: ["a"] }],
    ["edited, then updated", (t) => [edit(t, "a"), update(t, "a")], { updated: ["a"] }],
    [
      "updated, then edited",
      (t) => [update(t, "a"), edit(t, "a"), edit(t, "b")],
      { updated: ["a", "b"], edited: ["b"] },
    ],
    [
      "merged",
      (t) => t.merge({ updated: ["a", "b"], edited: ["b", "x"] }),
      { updated: ["a", "b"], edited: ["b"] },
    ],
    [
      "edited, then merged as updated",
      (t) => [edit(t, "a"), t.merge({ updated: ["a"] })],
      { updated: ["a"] },
    ],
    ["edited, then untracked", (t) => [edit(t, "a"), t.untrack("a")], {}],
  ])("an update is edited in place only when every write of it was: %s", (_, record, change) => {
    const t = new ChangeTracker();
    record(t);
    expect(t.toChange()).toEqual(change);
  });

  it("takeChange answers the change and starts the notes again, keeping the flags", () => {
    const t = new ChangeTracker();
    update(t, "a");
    t.addDeleted("d");
    t.recordCrdtResult("user_profile", { note_id: "mine", project_id: null });
    t.markProjectsChanged();
    expect(t.takeChange()).toEqual({ updated: ["a"], deleted: ["d"], profiles: { personal: true } });
    expect(t.toChange()).toEqual({});
    expect(t.projectsChanged).toBe(true);
    edit(t, "a");
    expect(t.toChange()).toEqual({ updated: ["a"], edited: ["a"] });
  });

  it("leaves empty parts out", () => {
    const t = new ChangeTracker();
    expect(t.toChange()).toEqual({});
    t.addProfileProject("p1");
    expect(t.toChange()).toEqual({ profiles: { projects: ["p1"] } });
  });
});

describe("mergeNotesChanges and emitNotesChanged", () => {
  it("unions changes in first-seen order", () => {
    expect(
      mergeNotesChanges([
        { updated: ["a", "b"], profiles: { personal: false } },
        undefined,
        { updated: ["b", "c"], deleted: [], profiles: { projects: ["p"] } },
        { added: ["d"], profiles: { personal: true } },
      ]),
    ).toEqual({ updated: ["a", "b", "c"], added: ["d"], profiles: { personal: true, projects: ["p"] } });
  });

  it.each<[string, NotesChange, boolean]>([
    ["nothing", {}, false],
    [
      "empty lists and a false personal flag",
      { updated: [], profiles: { personal: false, projects: [] } },
      false,
    ],
    ["an updated note", { updated: ["a"] }, true],
    ["an added note", { added: ["a"] }, true],
    ["a deleted note", { deleted: ["a"] }, true],
    ["a project's profiles", { profiles: { projects: ["p"] } }, true],
    ["the personal profile", { profiles: { personal: true } }, true],
  ])("emits for %s", (_name, change, emitted) => {
    const notesChanged = vi.fn();
    emitNotesChanged({ events: { notesChanged } }, change);
    expect(notesChanged.mock.calls).toEqual(emitted ? [[change]] : []);
  });
});
