// Accepting and declining invitations against the fake server, with the invitee's real database.
import { randomUUID } from "node:crypto";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ApiClient } from "../../api/client";
import { unwrapUnderDataKey } from "../../crypto/dataKey";
import { projectKeyLabel } from "../../crypto/labels";
import { randomKey } from "../../crypto/random";
import { signWithSeed } from "../../crypto/signature";
import { closeDatabase } from "../../db/database";
import type { PendingInvitationRow } from "../../db/tableRows";
import { dbHostForFile } from "../../db/testHost";
import { readProfile } from "../../docs/profile";
import { loadTrustedContacts, saveTrustedContact } from "../../docs/profileNotes";
import { createDb } from "../../state/tarnlet";
import { ownFakeServer } from "../../../tests/fake-server/own";
import { fakeAccount } from "../session/fakeAccountSupport";
import { CURRENT } from "./projectsTables";
import { invitationSignedMessage } from "./invitationFormat";
import { invitations } from "./invitationsFeature";
import { acceptInvitation, bindInvitationStorage, loadInvitations, rejectInvitation } from "./invitationsOps";
import { invitationsLoadTable, invitationsTable, type InvitationStorage } from "./invitationsTables";
import { newKeys, openInvitee, sealInvitation } from "../../sharing/invitationsTestSupport";

const { freshFile } = dbHostForFile();
afterEach(async () => {
  vi.restoreAllMocks();
  await closeDatabase();
});

type Api = InvitationStorage["api"];

/** An owner with a real key pair invites a fresh account to a new project at the fake. */
async function invited(
  options: {
    name?: string;
    trustedFingerprint?: string;
    api?: (api: ApiClient) => Api;
  } = {},
) {
  ownFakeServer();
  const inviterKeys = newKeys();
  const inviter = await fakeAccount({ publicKey: inviterKeys.bundle });
  const account = await fakeAccount();
  const projectId = randomUUID();
  await inviter.api.createProject({
    project_id: projectId,
    meta_note_id: randomUUID(),
    encrypted_project_key: new Uint8Array([1]),
    encrypted_metadata: new Uint8Array([1]),
  });
  const invitee = await openInvitee(freshFile(), {
    userId: account.userId,
    name: options.name,
    api: options.api?.(account.api) ?? account.api,
  });
  const keySet = randomKey();
  await inviter.api.createInvitation(projectId, {
    user_id: account.userId,
    ...sealInvitation({ inviter: inviterKeys, inviteeBundle: invitee.keys.bundle, projectId, keySet }),
  });
  if (options.trustedFingerprint !== undefined) {
    await saveTrustedContact(invitee.storage.notesRepo, invitee.userId, {
      userId: inviter.userId,
      email: inviter.email,
      fingerprint: options.trustedFingerprint,
      verifiedAt: 1,
    });
  }
  // as a pull stores the server's list
  await invitee.store((await account.api.getInvitations()).invitations);
  const errors: string[] = [];
  const state = createDb({
    features: { invitations },
    onError: (error) => errors.push(error instanceof Error ? error.message : String(error)),
  });
  state.run(bindInvitationStorage, invitee.storage);
  const loaded = async () => {
    state.run(loadInvitations);
    await vi.waitFor(() => expect(state.read(invitationsLoadTable.get(CURRENT))?.status).toBe("loaded"));
  };
  await loaded();
  const [shown] = state.read(invitationsTable.all());
  const { storage } = invitee;
  /** What the accept may write: projects, profile notes, contacts and pending rows. */
  const written = async () => ({
    projects: (await storage.projectsRepo.listAll()).map((p) => p.id),
    projectProfile: (await storage.notesRepo.getProfileNote(invitee.userId, projectId))?.id,
    contacts: [...(await loadTrustedContacts(storage.notesRepo, invitee.userId)).values()],
    pending: (await storage.invitationsRepo.listAll()).map((r) => r.invitation_id),
  });
  const statusOf = () => state.read(invitationsTable.get(shown!.invitationId))?.status;
  return {
    inviter,
    inviterKeys,
    account,
    invitee,
    projectId,
    keySet,
    state,
    shown: shown!,
    errors,
    loaded,
    written,
    statusOf,
  };
}

describe("accepting", () => {
  it("creates the project as loading, pushed and clean, with the profile and the inviter as a trusted contact", async () => {
    const f = await invited({ name: "Bo" });
    expect(f.shown.inviterTrust).toBe("unknown");
    const before = Date.now();
    f.state.run(acceptInvitation, f.shown.invitationId);
    expect(f.statusOf()).toBe("accepting");
    await vi.waitFor(() => expect(f.state.read(invitationsTable.all())).toEqual([]));
    const { projectsRepo, notesRepo } = f.invitee.storage;
    const project = (await projectsRepo.getById(f.projectId))!;
    expect([project.name, project.color, project.dirty, project.server_pushed_at !== null]).toEqual([
      "Loading...",
      "#3b82f6",
      0,
      true,
    ]);
    expect(project.encryption_key).toEqual(f.keySet);
    const profile = (await notesRepo.getProfileNote(f.invitee.userId, f.projectId))!;
    expect(readProfile(profile.crdt_doc).name).toBe("Bo");
    const contact = (await loadTrustedContacts(notesRepo, f.invitee.userId)).get(f.inviter.userId)!;
    expect(contact).toMatchObject({ email: f.inviter.email, fingerprint: f.inviterKeys.fingerprint });
    expect(contact.verifiedAt).toBeGreaterThanOrEqual(before);
    expect((await f.written()).pending).toEqual([]);
    expect(f.invitee.onAccepted).toHaveBeenCalledTimes(1);
    // the server holds the key set wrapped for the invitee under the signed project's label
    const { encrypted_project_key } = await f.account.api.getProjectKey(f.projectId);
    expect(
      await unwrapUnderDataKey(
        f.invitee.dataKey,
        encrypted_project_key,
        projectKeyLabel(f.projectId, f.invitee.userId),
      ),
    ).toEqual(f.keySet);
    expect(f.errors).toEqual([]);
  });

  it("from a contact whose key changed: replaces the fingerprint and its time; no name, no project profile", async () => {
    const f = await invited({ trustedFingerprint: newKeys().fingerprint });
    expect(f.shown.inviterTrust).toBe("changed");
    f.state.run(acceptInvitation, f.shown.invitationId);
    await vi.waitFor(() => expect(f.state.read(invitationsTable.all())).toEqual([]));
    const after = await f.written();
    expect(after.projectProfile).toBeUndefined();
    expect(after.contacts).toEqual([expect.objectContaining({ fingerprint: f.inviterKeys.fingerprint })]);
    expect(after.contacts[0]!.verifiedAt).toBeGreaterThan(1);
  });

  const failing =
    (reply: (api: ApiClient, id: string) => Promise<{ project_id: string }>) => (api: ApiClient) => ({
      getInvitations: () => api.getInvitations(),
      deleteInvitation: (id: string) => api.deleteInvitation(id),
      acceptInvitation: (id: string) => reply(api, id),
    });

  it.each([
    ["the server call fails", failing(async () => Promise.reject(new Error("server down")))],
    [
      "the server names another project",
      failing(async (api, id) => {
        await api.acceptInvitation(id, { encrypted_project_key: new Uint8Array([1]) });
        return { project_id: randomUUID() };
      }),
    ],
  ])("%s: nothing is written and the row is acceptFailed, open again after a load", async (_case, api) => {
    const f = await invited({ name: "Bo", trustedFingerprint: "0000", api });
    const before = await f.written();
    f.state.run(acceptInvitation, f.shown.invitationId);
    await vi.waitFor(() => expect(f.statusOf()).toBe("acceptFailed"));
    expect(await f.written()).toEqual(before);
    expect(f.invitee.onAccepted).not.toHaveBeenCalled();
    expect(f.errors).toHaveLength(1);
    await f.loaded();
    expect(f.statusOf()).toBe("open");
  });

  it.each([
    [
      "another signature",
      (row: PendingInvitationRow) => {
        const signature = row.signature.slice();
        signature[7]! ^= 1;
        return { ...row, signature };
      },
    ],
    [
      "another key, validly signed",
      (row: PendingInvitationRow) => {
        const other = newKeys();
        const message = invitationSignedMessage(
          row.project_id,
          row.encrypted_project_key,
          row.encrypted_preview,
        );
        return { ...row, invited_by_public_key: other.bundle, signature: signWithSeed(message, other.seed) };
      },
    ],
  ])("a stored invitation changed after it was shown (%s) is not accepted", async (_case, change) => {
    const f = await invited({ name: "Bo" });
    const [row] = await f.invitee.storage.invitationsRepo.listAll();
    await f.invitee.store([change(row!)]);
    const before = await f.written();
    f.state.run(acceptInvitation, f.shown.invitationId);
    await vi.waitFor(() => expect(f.statusOf()).toBe("acceptFailed"));
    expect(await f.written()).toEqual(before);
    // never answered at the server
    expect((await f.account.api.getInvitations()).invitations.map((i) => i.invitation_id)).toEqual([
      f.shown.invitationId,
    ]);
  });
});

describe("declining", () => {
  it("deletes the invitation at the server and here", async () => {
    const f = await invited();
    f.state.run(rejectInvitation, f.shown.invitationId);
    await vi.waitFor(() => expect(f.state.read(invitationsTable.all())).toEqual([]));
    expect((await f.written()).pending).toEqual([]);
    expect((await f.account.api.getInvitations()).invitations).toEqual([]);
  });

  it("a failing decline leaves the row rejectFailed and the stored invitation", async () => {
    const f = await invited({
      api: (api) => ({
        getInvitations: () => api.getInvitations(),
        acceptInvitation: (id, body) => api.acceptInvitation(id, body),
        deleteInvitation: async () => Promise.reject(new Error("server down")),
      }),
    });
    f.state.run(rejectInvitation, f.shown.invitationId);
    await vi.waitFor(() => expect(f.statusOf()).toBe("rejectFailed"));
    expect((await f.written()).pending).toEqual([f.shown.invitationId]);
  });
});
