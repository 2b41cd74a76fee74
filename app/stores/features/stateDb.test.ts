// The page's state database against the real host: a feature task that fails ends in the log and
// in the feature's failure state, never as an uncaught error of the page.
import { noteProjector } from "../../docs";
import { afterEach, expect, it, vi } from "vitest";

import { logger } from "../../host/logger";
import { AttachmentsRepository } from "../../db/attachmentsRepository";
import { closeDatabase, openDatabase } from "../../db/database";
import { NotesRepository } from "../../db/notesRepository";
import { ProjectsRepository } from "../../db/projectsRepository";
import { dbHostForFile } from "../../db/testHost";
import { projectsTable } from "./projectsTables";
import { stateDb } from "./stateDb";

const { freshFile } = dbHostForFile();
afterEach(async () => {
  stateDb.ops.projects.unbindProjectStorage();
  stateDb.ops.projects.resetProjects();
  await stateDb.settled();
  await closeDatabase();
  vi.restoreAllMocks();
});

it("a project the database refuses is marked failed and logged, not thrown at the page", async () => {
  const db = await openDatabase(freshFile());
  await db.execute(
    "CREATE TRIGGER refuse_projects BEFORE INSERT ON projects BEGIN SELECT RAISE(ABORT, 'disk says no'); END",
  );
  const logged = vi.spyOn(logger, "error").mockImplementation(() => {});
  stateDb.ops.projects.bindProjectStorage({
    db,
    projectsRepo: new ProjectsRepository(db),
    notesRepo: new NotesRepository(db, noteProjector),
    attachmentsRepo: new AttachmentsRepository(db),
    getUserId: () => undefined,
    onMutated: () => {},
    onNotesRemoved: () => {},
  });
  const id = stateDb.ops.projects.createProject({ name: "Garden", color: "#22c55e" });

  await vi.waitFor(() => expect(stateDb.read(projectsTable.get(id))?.status).toBe("failed"));
  await vi.waitFor(() => expect(logged).toHaveBeenCalledOnce());
  expect(logged.mock.calls[0]![0]).toMatch(/^stateDb\.onError: .*saveNewProject.*: .*disk says no/);
});
