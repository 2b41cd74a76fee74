// The onboarding guide over the projects feature and a notes store of the real host (real SQLite),
// with fake timers for the pause between notes.
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { closeDatabase, ProjectsRepository } from "../../db";
import { dbHostForFile } from "../../db/testHost";
import { readNoteMeta } from "../../docs";
import { createDb, sys } from "../../state/tarnlet";
import { enTranslations, setUpI18n, uiPageTexts } from "../../ui";
import { buildGuideContent } from "./guideContent";
import { guide } from "./guideFeature";
import { isGuideNoteJustAdded } from "./guideJustAdded";
import { bindGuideStorage, queueGuide, resetGuide, startGuide, unbindGuideStorage } from "./guideOps";
import { GUIDE, guideTable } from "./guideTables";
import { storeFixture } from "../notes/notesStoreTestSupport";
import { installPageTexts } from "../page/pageTexts";
import { projects } from "./projectsFeature";
import { bindProjectStorage, projectSaveFailed } from "./projectsOps";
import { projectsTable } from "./projectsTables";

const host = dbHostForFile();
const t0 = 1_800_000_000_000;

beforeAll(async () => {
  installPageTexts(uiPageTexts);
  await setUpI18n("en");
});
beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
  vi.setSystemTime(t0);
});
afterEach(async () => {
  vi.useRealTimers();
  await closeDatabase();
});

/** Lets the host's replies arrive (their I/O is not on the fake clock) until `done` holds. */
async function until(done: () => boolean): Promise<void> {
  const end = performance.now() + 10_000;
  while (!done() && performance.now() < end) await new Promise((resolve) => setImmediate(resolve));
  expect(done()).toBe(true);
}

async function rig(options: { localNotebook?: boolean; bindProjects?: boolean } = {}) {
  const f = await storeFixture(host);
  const errors: string[] = [];
  const state = createDb({
    features: { projects, guide },
    introspect: true,
    onError: (error) => errors.push(error instanceof Error ? error.message : String(error)),
  });
  if (options.bindProjects !== false) {
    state.run(bindProjectStorage, {
      db: f.db,
      projectsRepo: new ProjectsRepository(f.db),
      notesRepo: f.store.repositories.notes,
      attachmentsRepo: f.store.repositories.attachments,
      getUserId: () => "u1",
      onMutated: () => undefined,
      onNotesRemoved: () => undefined,
    });
  }
  state.run(bindGuideStorage, { createNote: (note) => f.store.operations.createNote(note) });
  state.run(queueGuide, { guide: buildGuideContent({ localNotebook: options.localNotebook }) });
  const row = () => state.read(guideTable.get(GUIDE))!;
  const tasks = () => state.read(sys.tasks.all()).map((t) => [t.label, t.status]);
  return { f, state, errors, row, tasks };
}

/** Plays the guide to its end, one pause at a time. */
async function play(r: Awaited<ReturnType<typeof rig>>): Promise<void> {
  const count = r.row().guide.notes.length;
  for (let k = 1; k <= count; k++) {
    await until(() => r.row().added.length >= k);
    if (k < count) await vi.advanceTimersByTimeAsync(r.row().intervalMs);
  }
}

const heading = (markdown: string) => markdown.split("\n")[0]!.replace(/^#+\s*/, "");

describe("guide", () => {
  it.each([
    ["a new local notebook", true, 7, enTranslations.guide.projectsLocal, [2, 7]],
    ["a new account", false, 6, enTranslations.guide.projects, [2]],
  ])(
    "%s gets its notes 500 ms apart in the guide project",
    async (_, localNotebook, count, fourth, tasks) => {
      const r = await rig({ localNotebook });
      r.state.run(startGuide);
      expect(r.row().status).toBe("projectPending");
      const projectId = r.row().projectId!;
      expect(r.state.read(projectsTable.get(projectId))).toMatchObject({ name: "Guide", color: "#8b5cf6" });

      await play(r);
      expect(r.row().status).toBe("done");
      const added = r.row().added;
      expect(added).toHaveLength(count);
      expect(added.map((a) => a.at - added[0]!.at)).toEqual(added.map((_a, i) => i * 500));
      const rows = await Promise.all(
        added.map((a) => r.f.store.repositories.notes.getByIdIncludingDeleted(a.noteId)),
      );
      expect(rows.map((n) => n!.project_id)).toEqual(added.map(() => projectId));
      expect(rows.map((n) => readNoteMeta(n!.crdt_doc).isTask)).toEqual(
        rows.map((_n, i) => tasks.includes(i + 1)),
      );
      expect(rows[0]!.plaintext).toContain(heading(enTranslations.guide.welcome));
      expect(rows[3]!.plaintext).toContain(heading(fourth));
      // Paragraphs stay apart: the text after the heading is its own line.
      expect(rows[0]!.plaintext).toContain("Pemra keeps your notes");
      expect(r.tasks().filter(([label]) => String(label).startsWith("add guide note"))).toHaveLength(count);
      expect(r.errors).toEqual([]);

      // The notes screen mounting again starts no second guide.
      r.state.run(startGuide);
      expect(r.state.read(projectsTable.all())).toHaveLength(1);
      expect(r.row().status).toBe("done");

      const last = added[count - 1]!;
      vi.setSystemTime(last.at + 1999);
      expect(isGuideNoteJustAdded(r.state, last.noteId)).toBe(true);
      vi.setSystemTime(last.at + 2000);
      expect(isGuideNoteJustAdded(r.state, last.noteId)).toBe(false);
      expect(isGuideNoteJustAdded(r.state, "other")).toBe(false);
    },
  );

  it("fails with the text when its project is not saved", async () => {
    const r = await rig({ bindProjects: false });
    r.state.run(startGuide);
    const projectId = r.row().projectId!;
    r.state.run(projectSaveFailed, projectId);
    await until(() => r.row().status === "failed");
    await until(() => r.errors.length > 0);
    expect(r.errors).toEqual([`The guide project ${projectId} wasn't saved`]);
    expect(r.tasks()).toContainEqual(["guide project failed", "failed"]);
  });

  it("a teardown mid-guide aborts the running task without failing the guide", async () => {
    const r = await rig();
    r.state.run(startGuide);
    await until(() => r.row().added.length === 1);
    await vi.advanceTimersByTimeAsync(500);
    await until(() => r.row().added.length === 2);
    // The pause before the third note is running.
    expect(r.tasks()).toContainEqual(["add guide note 3", "running"]);
    r.state.run(unbindGuideStorage);
    await vi.advanceTimersByTimeAsync(5000);
    await until(() =>
      r.tasks().some(([label, status]) => label === "add guide note 3" && status === "aborted"),
    );
    expect(r.row()).toMatchObject({ status: "playing" });
    expect(r.row().added).toHaveLength(2);
    expect(r.errors).toEqual([]);
    r.state.run(resetGuide);
    expect(r.state.read(guideTable.get(GUIDE))).toBeUndefined();
  });
});
