// The feature's operations in memory: merging a read, the answer guard and a read restarted by an answer.
import { describe, expect, it, vi } from "vitest";
import { wrapUnderDataKey } from "../../crypto/dataKey";
import { KEYPAIR_SEED_LABEL } from "../../crypto/labels";
import { randomKey } from "../../crypto/random";
import { uuidv7 } from "../../crypto/uuid";
import type { PendingInvitationRow } from "../../db/tableRows";
import { createDb } from "../../state/tarnlet";
import { CURRENT } from "./projectsTables";
import { invitations } from "./invitationsFeature";
import {
  acceptInvitation,
  bindInvitationStorage,
  invitationAcceptFailed,
  invitationAnswered,
  invitationsLoaded,
  loadInvitations,
  rejectInvitation,
  resetInvitations,
} from "./invitationsOps";
import {
  invitationsLoadTable,
  invitationsTable,
  type Invitation,
  type InvitationStorage,
} from "./invitationsTables";
import { newKeys, pendingRow } from "../../sharing/invitationsTestSupport";

const invitation = (id: string, extra: Partial<Invitation> = {}): Invitation => ({
  invitationId: id,
  projectId: `p-${id}`,
  invitedBy: "u-ann",
  invitedByEmail: "ann@test.pemra",
  inviterFingerprint: "abcd",
  inviterTrust: "unknown",
  projectName: "Garden",
  inviterDisplayName: "Ann",
  createdAt: 1,
  status: "open",
  ...extra,
});

const rows = (db: ReturnType<typeof createDb>) =>
  db.read(invitationsTable.all()).map((r) => [r.invitationId, r.status, r.projectName]);

describe("merging a read", () => {
  it("keeps busy rows, drops unlisted ones, rewrites changed ones and reopens failed ones", () => {
    const db = createDb({ features: { invitations } });
    db.run(
      invitationsLoaded,
      ["a", "b", "c", "d"].map((id) => invitation(id)),
    );
    const d = db.read(invitationsTable.get("d"));
    db.run(acceptInvitation, "a");
    db.run(rejectInvitation, "b");
    db.run(acceptInvitation, "c");
    db.run(invitationAcceptFailed, "c");
    db.run(invitationsLoaded, [
      invitation("b", { projectName: "Renamed" }),
      invitation("c"),
      invitation("d"),
      invitation("e", { projectName: "New" }),
    ]);
    expect(rows(db)).toEqual([
      ["a", "accepting", "Garden"],
      ["b", "rejecting", "Garden"],
      ["c", "open", "Garden"],
      ["d", "open", "Garden"],
      ["e", "open", "New"],
    ]);
    expect(db.read(invitationsTable.get("d"))).toBe(d);
    db.run(invitationsLoaded, [invitation("d", { projectName: "Changed" })]);
    expect(rows(db)).toEqual([
      ["a", "accepting", "Garden"],
      ["b", "rejecting", "Garden"],
      ["d", "open", "Changed"],
    ]);
    db.run(resetInvitations);
    expect(rows(db)).toEqual([]);
    expect(db.read(invitationsLoadTable.get(CURRENT))).toBeUndefined();
  });

  it("guards answers: a missing or busy invitation fails with its status", () => {
    const db = createDb({ features: { invitations } });
    db.run(invitationsLoaded, [invitation("a"), invitation("b", { status: "rejectFailed" })]);
    db.run(acceptInvitation, "a");
    expect(() => db.run(acceptInvitation, "a")).toThrow("acceptInvitation: invitation a is accepting");
    expect(() => db.run(rejectInvitation, "a")).toThrow("rejectInvitation: invitation a is accepting");
    expect(() => db.run(rejectInvitation, "zz")).toThrow("rejectInvitation: invitation zz is missing");
    db.run(rejectInvitation, "b");
    expect(() => db.run(acceptInvitation, "b")).toThrow("acceptInvitation: invitation b is rejecting");
  });
});

describe("a read started before an answer", () => {
  it("is restarted, and its older result is never merged", async () => {
    const dataKey = randomKey();
    const me = newKeys();
    const account = {
      user_id: uuidv7(),
      encrypted_keypair_seed: await wrapUnderDataKey(dataKey, me.seed, KEYPAIR_SEED_LABEL),
    };
    const inviter = newKeys();
    const [a, b] = [1, 2].map((n) =>
      pendingRow({ inviter, inviteeBundle: me.bundle, projectId: uuidv7(), createdAt: n }),
    );
    const reads: ((rows: PendingInvitationRow[]) => void)[] = [];
    const storage = {
      invitationsRepo: {
        listAll: () => new Promise<PendingInvitationRow[]>((resolve) => reads.push(resolve)),
      },
      accountRepo: { get: async () => account, getDataKey: () => dataKey },
      notesRepo: { getProfileNote: async () => undefined },
      onAccepted: () => undefined,
    } as unknown as InvitationStorage;
    const db = createDb({ features: { invitations }, onError: () => undefined });
    db.run(bindInvitationStorage, storage);
    db.run(loadInvitations);
    await vi.waitFor(() => expect(reads).toHaveLength(1));
    db.run(invitationsLoaded, [invitation(a!.invitation_id)]);
    db.run(loadInvitations);
    await vi.waitFor(() => expect(reads).toHaveLength(2));
    // the second read runs; the first was aborted by the restart and never comes back
    db.run(invitationAnswered, a!.invitation_id);
    await vi.waitFor(() => expect(reads).toHaveLength(3));
    reads[1]!([a!, b!]);
    reads[0]!([a!, b!]);
    reads[2]!([b!]);
    await vi.waitFor(() => expect(db.read(invitationsLoadTable.get(CURRENT))?.status).toBe("loaded"));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(db.read(invitationsTable.all()).map((r) => r.invitationId)).toEqual([b!.invitation_id]);
  });
});
