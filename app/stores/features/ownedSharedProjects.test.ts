// The check for shared projects a user owns, against the fake server.
import { randomUUID } from "node:crypto";
import { describe, expect, it } from "vitest";

import { HttpError } from "../../api/errors";
import { ownFakeServer } from "../../../tests/fake-server/own";
import { dbHostForFile } from "../../db/testHost";
import { fakeAccount } from "../session/fakeAccountSupport";
import { findOwnedSharedProjects } from "./ownedSharedProjects";

dbHostForFile();

const bytes = (n: number) => new Uint8Array(n).fill(5);

describe("findOwnedSharedProjects", () => {
  it("keeps owned projects with other members; skips refused and unknown ones; fails on other errors", async () => {
    ownFakeServer();
    const [owner, guest, stranger] = await Promise.all([fakeAccount(), fakeAccount(), fakeAccount()]);
    const create = async (api: typeof owner.api, name: string) => {
      const id = randomUUID();
      await api.createProject({
        project_id: id,
        meta_note_id: randomUUID(),
        encrypted_project_key: bytes(20),
        encrypted_metadata: bytes(8),
      });
      return { id, name };
    };
    const alone = await create(owner.api, "Alone");
    const shared = await create(owner.api, "Shared");
    const theirs = await create(stranger.api, "Theirs");
    const joined = await create(guest.api, "Joined"); // the owner is only a member here
    for (const [from, project, to] of [
      [owner, shared, guest],
      [guest, joined, owner],
    ] as const) {
      await from.api.createInvitation(project.id, {
        user_id: to.userId,
        encrypted_project_key: bytes(30),
        encrypted_preview: bytes(9),
        signature: bytes(64),
      });
      const { invitations } = await to.api.getInvitations();
      const invitation = invitations.find((i) => i.project_id === project.id)!;
      await to.api.acceptInvitation(invitation.invitation_id, { encrypted_project_key: bytes(20) });
    }
    const unknown = { id: randomUUID(), name: "Gone" };
    const list = [unknown, shared, theirs, alone, joined];
    expect(await findOwnedSharedProjects(owner.api, list, owner.userId)).toEqual([shared]);

    const failing = {
      getProjectMembers: (id: string) =>
        id === alone.id
          ? Promise.reject(new HttpError("server error", 500))
          : owner.api.getProjectMembers(id),
    };
    await expect(findOwnedSharedProjects(failing, list, owner.userId)).rejects.toThrow("server error");
  });
});
