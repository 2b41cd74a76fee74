// The projects feature against the real host: its effects write real SQLite files of the harness.
import { noteProjector } from "../../docs";
import { randomUUID } from "node:crypto";
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { encryptEnvelope, noteLabel, projectKeyLabel, randomKey, wrapUnderDataKey } from "../../crypto";
import { uuidv7 } from "../../crypto/uuid";
import { createProfileDoc, readProfile } from "../../docs/profile";
import { updatePersonalProfile } from "../../docs/profileNotes";
import { createProjectMeta, readProjectMeta } from "../../docs/projectMeta";
import { withLoadedDoc } from "../../docs/ydoc";
import { closeDatabase, openDatabase } from "../../db/database";
import { AttachmentsRepository } from "../../db/attachmentsRepository";
import { NotesRepository } from "../../db/notesRepository";
import { seedNotes } from "../../db/notesTestSupport";
import { ProjectsRepository } from "../../db/projectsRepository";
import type { ProjectRow } from "../../db/rows";
import { dbHostForFile } from "../../db/testHost";
import { createDb } from "../../state/tarnlet";
import { hasSecretService } from "../../../tests/unit/desktop/session-bus";
import {
  logInOn,
  openAppDevice,
  registerOn,
  syncDevices,
  type AppDevice,
} from "../../../tests/unit/flows/appDevice";
import { fakeAccount } from "../session/fakeAccountSupport";
import { createFeedStore } from "../feeds/feedStore";
import { jumpToNote } from "../feeds/jumpToNote";
import { projects } from "./projectsFeature";
import {
  archiveProject,
  bindProjectStorage,
  createProject,
  leaveProject,
  loadProjects,
  projectOrderSaved,
  projectSaveFailed,
  projectsLoaded,
  readProjectOrder,
  readProjectView,
  selectProject,
  setProjectOrder,
  setShowArchived,
  unarchiveProject,
  updateProjectMetadata,
} from "./projectsOps";
import { projectLoadTable, projectOrderTable, projectsTable, type ProjectStorage } from "./projectsTables";

const { freshFile } = dbHostForFile();
afterEach(async () => {
  vi.restoreAllMocks();
  await closeDatabase();
});

const userId = "0190a0a0-0000-7000-8000-000000000001";

async function fixture(options: { userName?: string; bind?: boolean } = {}) {
  const db = await openDatabase(freshFile());
  const projectsRepo = new ProjectsRepository(db);
  const notesRepo = new NotesRepository(db, noteProjector);
  const attachmentsRepo = new AttachmentsRepository(db);
  if (options.userName !== undefined) {
    const name = options.userName;
    await updatePersonalProfile(db, notesRepo, userId, () => createProfileDoc({ name }));
  }
  const onMutated = vi.fn();
  const removed: string[][] = [];
  const errors: string[] = [];
  const storage: ProjectStorage = {
    db,
    projectsRepo,
    notesRepo,
    attachmentsRepo,
    getUserId: () => userId,
    onMutated,
    onNotesRemoved: (ids) => removed.push([...ids]),
  };
  const state = createDb({
    features: { projects },
    onError: (error) => errors.push(error instanceof Error ? error.message : String(error)),
  });
  if (options.bind !== false) state.run(bindProjectStorage, storage);
  const project = (id: string) => state.read(projectsTable.get(id));
  const status = (id: string) => project(id)?.status;
  return {
    db,
    projectsRepo,
    notesRepo,
    attachmentsRepo,
    storage,
    state,
    onMutated,
    removed,
    errors,
    project,
    status,
  };
}

type Fixture = Awaited<ReturnType<typeof fixture>>;

/** A project written to the database directly, as a pull would leave it, and loaded into memory. */
async function storedProject(f: Fixture, extra: Partial<ProjectRow> = {}): Promise<ProjectRow> {
  const row = {
    id: uuidv7(),
    name: "Garden",
    color: "#22c55e",
    sort_order: 0,
    encryption_key: new Uint8Array(32).fill(9),
    meta_note_id: uuidv7(),
    created_at: 100,
    updated_at: 100,
    ...extra,
  };
  await f.db.transaction(async (tx) => {
    await f.projectsRepo.withTx(tx).insert(row);
    if (row.archived_at != null)
      await f.projectsRepo.withTx(tx).updateMeta(row.id, { archived_at: row.archived_at });
    if (row.meta_note_id !== null) {
      await f.notesRepo.withTx(tx).saveContent(
        {
          id: row.meta_note_id,
          owner_user_id: "",
          project_id: row.id,
          type: "project_meta",
          created_at: 100,
          updated_at: 100,
          crdt_doc: createProjectMeta(row.name, row.color),
        },
        { markDirty: false },
      );
    }
  });
  return (await f.projectsRepo.getById(row.id))!;
}

async function reload(f: Fixture): Promise<void> {
  f.state.run(loadProjects);
  await vi.waitFor(() => expect(f.state.read(projectLoadTable.get("current"))?.status).toBe("loaded"));
}

const metaOf = async (f: Fixture, noteId: string) =>
  withLoadedDoc((await f.notesRepo.getByIdIncludingDeleted(noteId))!.crdt_doc, readProjectMeta);

describe("creating a project", () => {
  it("writes the row, its key, the metadata note and the profile note in one go, and appends it to the order", async () => {
    const f = await fixture({ userName: "Ann" });
    const id = f.state.run(createProject, { name: "Garden", color: "#22c55e" });
    expect(f.status(id)).toBe("new");
    expect(readProjectOrder(f.state)).toEqual([id]);
    await vi.waitFor(() => expect(f.status(id)).toBe("saved"));

    const stored = (await f.projectsRepo.getById(id))!;
    expect(stored).toMatchObject({ name: "Garden", color: "#22c55e", dirty: 1, server_pushed_at: null });
    expect(stored.encryption_key).toEqual(f.project(id)!.encryption_key);
    expect(stored.encryption_key).toHaveLength(32);
    const meta = (await f.notesRepo.getByIdIncludingDeleted(stored.meta_note_id!))!;
    expect(meta).toMatchObject({ type: "project_meta", project_id: id, owner_user_id: "" });
    expect(await metaOf(f, stored.meta_note_id!)).toMatchObject({ name: "Garden", color: "#22c55e" });
    const profile = (await f.notesRepo.getProfileNote(userId, id))!;
    expect(readProfile(profile.crdt_doc).name).toBe("Ann");
    expect(f.onMutated).toHaveBeenCalled();
    // the order reaches the personal profile
    await vi.waitFor(() => expect(f.state.read(projectOrderTable.get("current"))?.status).toBe("saved"));
    const personal = (await f.notesRepo.getProfileNote(userId, null))!;
    expect(readProfile(personal.crdt_doc).projectOrder).toEqual([id]);
  });

  it("without a display name writes no profile note", async () => {
    const f = await fixture();
    const id = f.state.run(createProject, { name: "Solo", color: "#3b82f6" });
    await vi.waitFor(() => expect(f.status(id)).toBe("saved"));
    expect(await f.notesRepo.getProfileNote(userId, id)).toBeUndefined();
  });

  it("leaves no project row when the metadata note is refused, and shows the project failed", async () => {
    const f = await fixture();
    await f.db.execute(
      "CREATE TRIGGER refuse_meta BEFORE INSERT ON notes WHEN NEW.type = 'project_meta' " +
        "BEGIN SELECT RAISE(ABORT, 'meta refused'); END",
    );
    const id = f.state.run(createProject, { name: "Garden", color: "#22c55e" });
    await vi.waitFor(() => expect(f.status(id)).toBe("failed"));
    expect(await f.projectsRepo.getByIdIncludingDeleted(id)).toBeUndefined();
    expect(f.errors).toEqual([expect.stringContaining("meta refused")]);
    // the next load drops a project that never reached the database
    await reload(f);
    expect(f.project(id)).toBeUndefined();
  });
});

describe("the saved-only guard and metadata saves", () => {
  it("writes a rename to the row and the metadata note; the same name and colour change nothing", async () => {
    const f = await fixture();
    const row = await storedProject(f);
    await reload(f);
    const before = f.project(row.id);
    f.state.run(updateProjectMetadata, { projectId: row.id, name: "Garden", color: "#22c55e" });
    expect(f.project(row.id)).toBe(before);

    f.state.run(updateProjectMetadata, { projectId: row.id, name: "Orchard" });
    expect(f.status(row.id)).toBe("modified");
    await vi.waitFor(() => expect(f.status(row.id)).toBe("saved"));
    expect((await f.projectsRepo.getById(row.id))!).toMatchObject({ name: "Orchard", color: "#22c55e" });
    expect(await metaOf(f, row.meta_note_id!)).toMatchObject({ name: "Orchard", color: "#22c55e" });
    expect((await f.notesRepo.getByIdIncludingDeleted(row.meta_note_id!))!.dirty).toBe(1);
    expect(f.onMutated).toHaveBeenCalledTimes(1);
  });

  it("refuses the next change while the previous save runs", async () => {
    const f = await fixture();
    const row = await storedProject(f);
    await reload(f);
    // Hold the database queue so that the save waits.
    let release: (() => void) | undefined;
    const held = f.db.transaction(() => new Promise<void>((r) => (release = r)));
    await vi.waitFor(() => expect(release).toBeDefined());
    f.state.run(updateProjectMetadata, { projectId: row.id, name: "Orchard" });
    expect.soft(f.status(row.id)).toBe("modified");
    for (const [name, run] of [
      ["updateProjectMetadata", () => f.state.run(updateProjectMetadata, { projectId: row.id, name: "X" })],
      ["archiveProject", () => f.state.run(archiveProject, row.id)],
      ["leaveProject", () => f.state.run(leaveProject, row.id)],
    ] as const) {
      expect(run).toThrow(`${name}: project ${row.id} is modified, not saved`);
    }
    expect(() => f.state.run(unarchiveProject, "nope")).toThrow(
      "unarchiveProject: project nope is missing, not saved",
    );
    release!();
    await held;
    await vi.waitFor(() => expect(f.status(row.id)).toBe("saved"));
    expect(f.project(row.id)!.name).toBe("Orchard");
  });

  it("fails a save whose metadata note is not in the database yet, leaving the row as it was", async () => {
    const f = await fixture();
    const row = await storedProject(f);
    await f.notesRepo.deleteById(row.meta_note_id!);
    await reload(f);
    f.state.run(updateProjectMetadata, { projectId: row.id, name: "Orchard" });
    await vi.waitFor(() => expect(f.status(row.id)).toBe("failed"));
    expect(f.errors).toEqual([expect.stringContaining(`metadata note ${row.meta_note_id}`)]);
    expect((await f.projectsRepo.getById(row.id))!.name).toBe("Garden");
    expect(f.onMutated).not.toHaveBeenCalled();
  });

  it("archiving writes the archive time and drops the project from the order; unarchiving appends it", async () => {
    const f = await fixture();
    const a = await storedProject(f, { name: "A", created_at: 1 });
    const b = await storedProject(f, { name: "B", created_at: 2 });
    await reload(f);
    f.state.run(setProjectOrder, [a.id, b.id]);
    f.state.run(archiveProject, a.id);
    expect(readProjectOrder(f.state)).toEqual([b.id]);
    await vi.waitFor(() => expect(f.status(a.id)).toBe("saved"));
    const archivedAt = (await f.projectsRepo.getById(a.id))!.archived_at;
    expect(archivedAt).toBe(f.project(a.id)!.archived_at);
    expect(await metaOf(f, a.meta_note_id!)).toMatchObject({ archivedAt });

    f.state.run(unarchiveProject, a.id);
    expect(readProjectOrder(f.state)).toEqual([b.id, a.id]);
    await vi.waitFor(() => expect(f.status(a.id)).toBe("saved"));
    expect((await f.projectsRepo.getById(a.id))!.archived_at).toBeNull();
    expect(await metaOf(f, a.meta_note_id!)).toMatchObject({ archivedAt: null });
  });
});

describe("merging a database listing", () => {
  const dbRow = (name: string, extra: Partial<ProjectRow> = {}): ProjectRow => ({
    id: "p1",
    name,
    color: "#111111",
    sort_order: 0,
    encryption_key: Uint8Array.of(1, 2, 3),
    created_at: 1,
    updated_at: 1,
    dirty: 0,
    deleted_locally: 0,
    server_pushed_at: null,
    meta_note_id: "m1",
    bootstrap_since: null,
    import_id: null,
    archived_at: null,
    ...extra,
  });

  it("keeps a waiting rename, takes a change the database holds, and brings a failed row back", async () => {
    const f = await fixture({ bind: false });
    const load = (rows: ProjectRow[]) => f.state.run(projectsLoaded, { rows, order: [] });
    load([dbRow("Old")]);
    const saved = f.project("p1");
    load([dbRow("Old", { encryption_key: Uint8Array.of(1, 2, 3) })]);
    expect(f.project("p1")).toBe(saved); // equal bytes: nothing rewritten

    f.state.run(updateProjectMetadata, { projectId: "p1", name: "New" });
    load([dbRow("Old", { updated_at: 5 })]);
    expect(f.project("p1")).toMatchObject({ name: "New", status: "modified", updated_at: 5 });
    load([dbRow("New")]);
    expect(f.project("p1")).toMatchObject({ name: "New", status: "saved" });

    f.state.run(updateProjectMetadata, { projectId: "p1", name: "Newer" });
    f.state.run(projectSaveFailed, "p1");
    load([dbRow("New")]);
    expect(f.project("p1")).toMatchObject({ name: "New", status: "saved" });

    f.state.run(leaveProject, "p1");
    load([]);
    expect(f.status("p1")).toBe("leaving");
  });
});

describe("a load while a project is being created", () => {
  it("keeps the project, and the load's listing and order agree with the database", async () => {
    const f = await fixture({ userName: "Ann" });
    await reload(f);
    f.state.run(loadProjects);
    const id = f.state.run(createProject, { name: "Guide", color: "#8b5cf6" });
    await vi.waitFor(() => expect(f.status(id)).toBe("saved"));
    await vi.waitFor(() => expect(f.state.read(projectLoadTable.get("current"))?.status).toBe("loaded"));
    expect(f.project(id)?.name).toBe("Guide");
    await reload(f);
    expect(f.project(id)?.name).toBe("Guide");
    expect(f.errors).toEqual([]);
  });
});

describe("leaving a project", () => {
  it("deletes the notes of a project never pushed and soft-deletes their attachments", async () => {
    const f = await fixture();
    const row = await storedProject(f);
    await seedNotes(f.notesRepo, [{ id: "n1", created_at: 5, project_id: row.id }]);
    await f.attachmentsRepo.insertPending({ id: "a1", note_id: "n1" });
    await reload(f);
    f.state.run(selectProject, row.id);
    f.state.run(leaveProject, row.id);
    await vi.waitFor(() => expect(f.project(row.id)).toBeUndefined());
    expect(await f.notesRepo.getByIdIncludingDeleted("n1")).toBeUndefined();
    const attachments = await f.db.select<{ deleted_locally: number }>(
      "SELECT deleted_locally FROM attachments WHERE id = 'a1'",
    );
    expect(attachments).toEqual([{ deleted_locally: 1 }]);
    expect((await f.projectsRepo.getByIdIncludingDeleted(row.id))!).toMatchObject({
      deleted_locally: 1,
      dirty: 1,
    });
    expect(f.removed).toEqual([[row.meta_note_id, "n1"].sort()]);
    expect(readProjectView(f.state).selectedProjectId).toBeUndefined();
    expect(f.onMutated).toHaveBeenCalledTimes(1);
  });

  it("moves the notes of a pushed project aside and reports them removed", async () => {
    const f = await fixture();
    const row = await storedProject(f);
    await f.projectsRepo.markCreated(row.id);
    await seedNotes(f.notesRepo, [{ id: "n1", created_at: 5, project_id: row.id }]);
    await reload(f);
    f.state.run(leaveProject, row.id);
    await vi.waitFor(() => expect(f.project(row.id)).toBeUndefined());
    expect(await f.notesRepo.getByIdIncludingDeleted("n1")).toBeUndefined();
    expect((await f.notesRepo.listLeavingIds(row.id)).sort()).toEqual([row.meta_note_id, "n1"].sort());
    expect(f.removed.map((ids) => [...ids].sort())).toEqual([[row.meta_note_id, "n1"].sort()]);
  });
});

describe("the display order", () => {
  it("writes the same order once, drops archived and unknown ids, and ignores a result for a replaced order", async () => {
    const f = await fixture({ userName: "Ann" });
    const a = await storedProject(f, { name: "A" });
    const b = await storedProject(f, { name: "B", archived_at: 50 });
    await reload(f);
    f.onMutated.mockClear();
    f.state.run(setProjectOrder, ["unknown", a.id, b.id, a.id]);
    expect(f.state.read(projectOrderTable.get("current"))).toMatchObject({ ids: [a.id], status: "pending" });
    await vi.waitFor(() => expect(f.state.read(projectOrderTable.get("current"))?.status).toBe("saved"));
    f.state.run(setProjectOrder, [a.id]);
    expect(f.state.read(projectOrderTable.get("current"))?.status).toBe("saved");
    await new Promise((r) => setTimeout(r, 50));
    expect(f.onMutated).toHaveBeenCalledTimes(1); // one profile save
    const personal = (await f.notesRepo.getProfileNote(userId, null))!;
    expect(readProfile(personal.crdt_doc).projectOrder).toEqual([a.id]);

    // a result for an order that was replaced meanwhile
    f.state.run(unarchiveProject, b.id);
    const pending = f.state.read(projectOrderTable.get("current"))!;
    expect(pending).toMatchObject({ ids: [a.id, b.id], status: "pending" });
    f.state.run(projectOrderSaved, { ids: [a.id], saved: [a.id] });
    expect(f.state.read(projectOrderTable.get("current"))).toBe(pending);
  });
});

describe("jumpToNote", () => {
  it("widens the view to all notes with archived ones shown and jumps without a filter", async () => {
    const f = await fixture({ bind: false });
    const [inProject, other] = [randomUUID(), randomUUID()];
    await seedNotes(f.notesRepo, [
      { id: "n1", created_at: 10, project_id: inProject, meta: { archived: true } },
      { id: "n2", created_at: 20 },
    ]);
    const feed = createFeedStore(f.notesRepo);
    f.state.run(selectProject, other);
    await jumpToNote("n1", { notesRepo: f.notesRepo, stateDb: f.state, notesFeedStore: feed });
    expect(readProjectView(f.state)).toEqual({ showArchived: true });
    const state = feed.get("state");
    expect(state.anchorId).toBe("n1");
    expect(state.filter).toBeUndefined();

    // a note of the selected project keeps the selection and the archived filter
    f.state.run(selectProject, null);
    f.state.run(setShowArchived, false);
    await jumpToNote("n2", { notesRepo: f.notesRepo, stateDb: f.state, notesFeedStore: feed });
    expect(feed.get("state").filter).toEqual({ projectId: null, archived: false });
    // a missing note changes nothing
    await jumpToNote("gone", { notesRepo: f.notesRepo, stateDb: f.state, notesFeedStore: feed });
    expect(readProjectView(f.state)).toEqual({ selectedProjectId: null, showArchived: false });
  });
});

describe.skipIf(!hasSecretService())("with the engine, on the account's two devices", () => {
  const devices: AppDevice[] = [];
  let one: AppDevice;
  let two: AppDevice;
  beforeAll(async () => {
    const email = `projects-${randomUUID()}@test.pemra`;
    one = await openAppDevice("one");
    devices.push(one);
    await registerOn(one, email, "pw-projects");
    two = await openAppDevice("two");
    devices.push(two);
    await logInOn(two, email, "pw-projects");
  }, 60_000);
  afterAll(async () => {
    for (const d of devices) await d.close();
    vi.unstubAllGlobals();
  });

  const shown = (d: AppDevice, id: string) => d.session.stateDb.read(d.projectTables.projectsTable.get(id));

  it("the next pass creates the project on the server, and the second device shows it with its name", async () => {
    const id = one.session.stateDb.run(one.projectOps.createProject, { name: "Garden", color: "#22c55e" });
    await syncDevices(one);
    expect((await one.session.getApiClient().getProjectMembers(id)).members).toEqual([
      expect.objectContaining({ user_id: one.session.getCurrentUserId(), is_owner: true }),
    ]);
    await syncDevices(two);
    await vi.waitFor(() => expect(shown(two, id)).toMatchObject({ name: "Garden", color: "#22c55e" }));
  });

  it("a rename made while the project's creation is on its way reaches the second device", async () => {
    const api = one.session.getApiClient();
    const create = api.createProject.bind(api);
    vi.spyOn(api, "createProject").mockImplementationOnce(async (request) => {
      // The request is built: the user renames the project before the server answers.
      const id = request.project_id;
      await vi.waitFor(() => expect(shown(one, id)?.status).toBe("saved"));
      one.session.stateDb.run(one.projectOps.updateProjectMetadata, { projectId: id, name: "Orchard" });
      await vi.waitFor(() => expect(shown(one, id)?.status).toBe("saved"));
      return create(request);
    });
    const id = one.session.stateDb.run(one.projectOps.createProject, { name: "Garden", color: "#22c55e" });
    await syncDevices(one, two);
    await vi.waitFor(() => expect(shown(two, id)).toMatchObject({ name: "Orchard", color: "#22c55e" }));
    expect(shown(one, id)).toMatchObject({ name: "Orchard" });
  });

  it("leaving another user's project: the next pass ends the membership on the server and purges it on both devices", async () => {
    const owner = await fakeAccount();
    const userId = one.session.getCurrentUserId()!;
    const keySet = randomKey();
    const id = uuidv7();
    const metaNoteId = uuidv7();
    await owner.api.createProject({
      project_id: id,
      meta_note_id: metaNoteId,
      encrypted_project_key: new Uint8Array(30),
      encrypted_metadata: await encryptEnvelope(
        keySet,
        createProjectMeta("Shared", "#336699"),
        noteLabel(metaNoteId),
        0,
      ),
    });
    await owner.api.createInvitation(id, {
      user_id: userId,
      encrypted_project_key: new Uint8Array(30),
      encrypted_preview: new Uint8Array(9),
      signature: new Uint8Array(64),
    });
    const api = one.session.getApiClient();
    const invitation = (await api.getInvitations()).invitations.find((i) => i.project_id === id)!;
    const dataKey = one.session.getAccountRepo()!.getDataKey()!;
    await api.acceptInvitation(invitation.invitation_id, {
      encrypted_project_key: await wrapUnderDataKey(dataKey, keySet, projectKeyLabel(id, userId)),
    });
    await syncDevices(one, two);
    for (const d of [one, two])
      await vi.waitFor(() => expect(shown(d, id)).toMatchObject({ name: "Shared" }));

    one.session.stateDb.run(one.projectOps.leaveProject, id);
    await vi.waitFor(() => expect(shown(one, id)).toBeUndefined());
    await syncDevices(one, two);
    expect((await owner.api.getProjectMembers(id)).members.map((m) => m.user_id)).toEqual([owner.userId]);
    await expect(api.getProjectKey(id)).rejects.toMatchObject({ status: 403 });
    for (const d of [one, two]) {
      await vi.waitFor(() => expect(shown(d, id)).toBeUndefined());
      expect(await d.session.getProjectsRepo().getById(id)).toBeUndefined();
      const notes = await d.session.getDb().select("SELECT id FROM notes WHERE project_id = ?", [id]);
      expect(notes).toEqual([]);
    }
  });
});
