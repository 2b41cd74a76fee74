// Decoding stored invitations against the real host: signatures, previews and trust states.
import { afterEach, describe, expect, it, vi } from "vitest";
import { logger } from "../../host/logger";
import { uuidv7 } from "../../crypto/uuid";
import { closeDatabase } from "../../db/database";
import { dbHostForFile } from "../../db/testHost";
import { saveTrustedContact } from "../../docs/profileNotes";
import { decodePendingInvitations } from "./decodePendingInvitations";
import { newKeys, openInvitee, pendingRow } from "../../sharing/invitationsTestSupport";

const { freshFile } = dbHostForFile();
afterEach(async () => {
  vi.restoreAllMocks();
  await closeDatabase();
});

function infoLines(): string[] {
  const lines: string[] = [];
  vi.spyOn(logger, "info").mockImplementation((line) => void lines.push(line));
  return lines;
}

describe("decodePendingInvitations", () => {
  it("lists verified invitations newest first with their trust; bad ones are skipped with one line each", async () => {
    const invitee = await openInvitee(freshFile());
    const to = invitee.keys.bundle;
    const [trusted, changed, unknown] = [newKeys(), newKeys(), newKeys()];
    const [trustedId, changedId] = [uuidv7(), uuidv7()];
    for (const [userId, keys] of [
      [trustedId, trusted],
      [changedId, newKeys()], // verified before the key changed
    ] as const) {
      await saveTrustedContact(invitee.storage.notesRepo, invitee.userId, {
        userId,
        email: "x@test.pemra",
        fingerprint: keys.fingerprint,
        verifiedAt: 1,
      });
    }
    const row = (createdAt: number, extra: Partial<Parameters<typeof pendingRow>[0]> = {}) =>
      pendingRow({ inviter: unknown, inviteeBundle: to, projectId: uuidv7(), createdAt, ...extra });
    const flipped = row(50);
    flipped.signature = flipped.signature.slice();
    flipped.signature[100]! ^= 1;
    const rows = {
      trusted: row(10, { inviter: trusted, invitedBy: trustedId }),
      changed: row(30, { inviter: changed, invitedBy: changedId }),
      unknown: row(20, { preview: { inviter_display_name: "Bo" } }),
      flipped,
      // sealed to someone else: the preview does not open
      sealedElsewhere: row(40, { inviteeBundle: newKeys().bundle }),
    };
    await invitee.store(Object.values(rows));
    const lines = infoLines();

    const list = await decodePendingInvitations(invitee.storage);
    expect(list.map((i) => [i.invitationId, i.inviterTrust, i.projectName, i.inviterDisplayName])).toEqual([
      [rows.changed.invitation_id, "changed", "Garden", "Ann"],
      [rows.unknown.invitation_id, "unknown", "Unknown", "Bo"],
      [rows.trusted.invitation_id, "trusted", "Garden", "Ann"],
    ]);
    expect(list[0]).toEqual({
      invitationId: rows.changed.invitation_id,
      projectId: rows.changed.project_id,
      invitedBy: changedId,
      invitedByEmail: "ann@test.pemra",
      inviterFingerprint: changed.fingerprint,
      inviterTrust: "changed",
      projectName: "Garden",
      inviterDisplayName: "Ann",
      createdAt: 30,
      status: "open",
    });
    expect(lines).toHaveLength(2);
    expect(lines[0]).toBe(`invitations: skipping invitation ${flipped.invitation_id} with invalid signature`);
    expect(lines[1]).toMatch(
      new RegExp(`^invitations: failed to process invitation ${rows.sealedElsewhere.invitation_id}: .+`),
    );
  });

  it.each([
    ["no data key", (i: Awaited<ReturnType<typeof openInvitee>>) => i.storage.accountRepo],
    ["no account", () => ({ get: async () => undefined, getDataKey: () => new Uint8Array(32) })],
  ])("%s: an empty list and one line", async (_case, accountRepo) => {
    const invitee = await openInvitee(freshFile());
    await invitee.store([
      pendingRow({ inviter: newKeys(), inviteeBundle: invitee.keys.bundle, projectId: uuidv7() }),
    ]);
    (invitee.storage.accountRepo as { clearDataKey?: () => void }).clearDataKey?.();
    const lines = infoLines();
    expect(await decodePendingInvitations({ ...invitee.storage, accountRepo: accountRepo(invitee) })).toEqual(
      [],
    );
    expect(lines).toEqual(["invitations: cannot load keypair seed, skipping"]);
  });
});
