// Projects through the pull: a membership loads and hydrates a whole project, a removal purges
// it, a project being left stays left, and the invitation mirror.
import { randomUUID } from "node:crypto";
import { afterEach, describe, expect, it } from "vitest";
import { createProjectMeta } from "../../../app/docs/projectMeta";
import { liveNotes, newNotes, pullChange, scriptPulls } from "./pullSupport";
import {
  countCalls,
  createProject,
  invite,
  openUser,
  storeProject,
  wrapFor,
  type User,
} from "./projectMembers";

const opened: User[] = [];
afterEach(async () => {
  for (const user of opened.splice(0)) await user.close();
});

async function user(): Promise<User> {
  const u = await openUser();
  opened.push(u);
  return u;
}

const pull = pullChange;

/** The project's metadata note, dirty on the owner's device. */
async function metaNote(owner: User, projectId: string, name: string, color: string): Promise<string> {
  const id = randomUUID();
  const now = Date.now();
  await owner.device.deps.notesRepo.saveContent(
    {
      id,
      owner_user_id: owner.userId,
      project_id: projectId,
      type: "project_meta",
      created_at: now,
      updated_at: now,
      crdt_doc: createProjectMeta(name, color),
    },
    { markDirty: true, stamp: false },
  );
  return id;
}

describe("projects in the pull", () => {
  it("a new member hydrates the project in chunks of 100 and takes its name; a removal purges it", async () => {
    const [a, b] = [await user(), await user()];
    const { projectId, keySet } = await createProject(a);
    await metaNote(a, projectId, "Garden", "#112233");
    const texts = Array.from({ length: 249 }, (_, i) => `note ${i}`);
    const ids = await newNotes(a.device, texts, projectId);
    await a.sync.pushLocalChanges(a.ctx);
    await invite(a, b, projectId, keySet, false);
    const { invitations } = await b.device.api.getInvitations();
    await b.device.api.acceptInvitation(invitations[0]!.invitation_id, {
      encrypted_project_key: await wrapFor(b, projectId, keySet),
    });

    const hydrates = countCalls(b, "hydrate");
    await pull(b);
    const sizes = hydrates.calls.map(([body]) => (body as { note_ids: string[] }).note_ids.length);
    // 249 notes, the metadata note pushed here and the one the server made with the project.
    expect(sizes).toEqual([100, 100, 51]);
    expect(await b.device.deps.projectsRepo.getById(projectId)).toMatchObject({
      name: "Garden",
      color: "#112233",
    });
    expect([...(await liveNotes(b.device)).keys()].sort()).toEqual([...ids].sort());
    expect(b.device.eventsNamed("projectsChanged").length).toBeGreaterThan(0);

    await a.device.api.removeMember(projectId, b.userId);
    const change = await pull(b);
    expect(change.deleted).toEqual(expect.arrayContaining(ids));
    expect((await liveNotes(b.device)).size).toBe(0);
    expect(await b.device.deps.projectsRepo.getById(projectId)).toBeUndefined();
    expect(b.device.logged(`sync.pullRemote: purged project ${projectId} (member_removed)`)).toHaveLength(1);
  }, 90_000);

  it("a metadata update of a project being left does not bring it back", async () => {
    const [a, b] = [await user(), await user()];
    const { projectId, keySet } = await createProject(a);
    await invite(a, b, projectId, keySet);
    await b.device.deps.projectsRepo.softDelete(projectId);
    await scriptPulls(b.email, [
      {
        entries: [{ type: "project_metadata_updated", project_id: projectId, server_clock: 3 }],
        has_more: false,
        server_clock: 3,
      },
    ]);
    await pull(b);
    expect(await b.device.deps.projectsRepo.getById(projectId)).toBeUndefined();
    expect(b.device.logged(`sync.pullRemote: left project ${projectId} alone`)).toHaveLength(1);
  });

  it("one page of two projects' notes stores those of the project held and none of the one being left", async () => {
    const a = await user();
    const [kept, left] = [await createProject(a), await createProject(a)];
    // B starts after what made the projects: only the notes come.
    const made = (await a.device.api.pull({ since: 0 })).server_clock;
    const keptIds = await newNotes(a.device, ["k1", "k2", "k3"], kept.projectId);
    await newNotes(a.device, ["l1", "l2"], left.projectId);
    keptIds.push(...(await newNotes(a.device, ["k4"], kept.projectId)));
    await a.sync.pushLocalChanges(a.ctx);
    // A second device of A's account.
    const b = await openUser({ account: a.device.account });
    opened.push(b);
    for (const { projectId, keySet } of [kept, left]) await storeProject(b, projectId, keySet);
    await b.device.deps.projectsRepo.softDelete(left.projectId);
    await b.device.deps.accountRepo.updateSyncClock(made);
    await pull(b);
    expect([...(await liveNotes(b.device)).keys()].sort()).toEqual([...keptIds].sort());
  });

  it("mirrors the invitation list, added and removed rows; a failing list call only logs", async () => {
    const [a, b] = [await user(), await user()];
    const { projectId, keySet } = await createProject(a);
    await invite(a, b, projectId, keySet, false);
    const { db, invitationsRepo } = b.device.deps;
    const stale = randomUUID();
    const bytes = new Uint8Array([1]);
    await db.transaction((tx) =>
      invitationsRepo.withTx(tx).upsert({
        invitation_id: stale,
        project_id: randomUUID(),
        invited_by: a.userId,
        invited_by_email: a.email,
        invited_by_public_key: bytes,
        encrypted_preview: bytes,
        encrypted_project_key: bytes,
        signature: bytes,
        created_at: 1,
      }),
    );
    const ids = async () => (await invitationsRepo.listAll()).map((r) => r.project_id);
    await b.sync.syncInvitations(b.device.deps);
    expect(await ids()).toEqual([projectId]);
    expect(b.device.eventsNamed("invitationsChanged")).toHaveLength(1);
    expect(b.device.logged("sync.pullRemote: synced 1 invitations")).toHaveLength(1);

    b.device.api.getInvitations = async () => {
      throw new Error("offline");
    };
    await b.sync.syncInvitations(b.device.deps);
    expect(await ids()).toEqual([projectId]);
    expect(b.device.eventsNamed("invitationsChanged")).toHaveLength(1);
    expect(b.device.logged("sync.pullRemote: failed to sync invitations: offline")).toHaveLength(1);
  });
});
