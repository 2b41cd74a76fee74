// Test support: invitations made as the inviter's device makes them, and an invitee's database with
// its account, data key and bound feature storage. Not part of the product.
import { noteProjector } from "../docs";
import { vi } from "vitest";
import { wrapUnderDataKey } from "../crypto/dataKey";
import { publicKeyFingerprint } from "../crypto/fingerprint";
import { buildPublicKeyBundle } from "../crypto/identity";
import { KEYPAIR_SEED_LABEL } from "../crypto/labels";
import { randomKey } from "../crypto/random";
import { uuidv7 } from "../crypto/uuid";
import type { ApiClient } from "../api/client";
import type { InvitationRequest } from "../api/api-types";
import { encodeWire, type WireRecord } from "../api/wire";
import { AccountRepository } from "../db/accountRepository";
import { openDatabase } from "../db/database";
import { InvitationsRepository } from "../db/invitationsRepository";
import { NotesRepository } from "../db/notesRepository";
import { ProjectsRepository } from "../db/projectsRepository";
import type { PendingInvitationRow } from "../db/tableRows";
import { createProfileDoc } from "../docs/profile";
import { updatePersonalProfile } from "../docs/profileNotes";
import { sealInvitation as sealProductInvitation } from "./sealInvitation";
import type { InvitationStorage } from "../stores/features/invitationsTables";

export interface Keys {
  seed: Uint8Array;
  bundle: Uint8Array;
  fingerprint: string;
}

export function newKeys(): Keys {
  const seed = randomKey();
  const bundle = buildPublicKeyBundle(seed);
  return { seed, bundle, fingerprint: publicKeyFingerprint(bundle) };
}

export interface InvitationParts {
  inviter: Keys;
  inviteeBundle: Uint8Array;
  projectId: string;
  keySet?: Uint8Array;
  /** The preview record as it is encoded; by default a project name and the inviter's name. */
  preview?: WireRecord;
}

/** The body of `createInvitation` without the invitee's id: sealed key set, sealed preview, signature. */
export function sealInvitation(parts: InvitationParts): Omit<InvitationRequest, "user_id"> {
  return sealProductInvitation({
    projectId: parts.projectId,
    keySet: parts.keySet ?? randomKey(),
    inviteeBundle: parts.inviteeBundle,
    preview: encodeWire(parts.preview ?? { project_name: "Garden", inviter_display_name: "Ann" }),
    inviterSeed: parts.inviter.seed,
  });
}

/** A stored invitation as the sync engine writes it from the server's list. */
export function pendingRow(
  parts: InvitationParts & { invitedBy?: string; email?: string; createdAt?: number },
): PendingInvitationRow {
  return {
    invitation_id: uuidv7(),
    project_id: parts.projectId,
    invited_by: parts.invitedBy ?? uuidv7(),
    invited_by_email: parts.email ?? "ann@test.pemra",
    invited_by_public_key: parts.inviter.bundle,
    created_at: parts.createdAt ?? Date.now(),
    ...sealInvitation(parts),
  };
}

export interface Invitee {
  userId: string;
  keys: Keys;
  dataKey: Uint8Array;
  storage: InvitationStorage;
  onAccepted: ReturnType<typeof vi.fn>;
  store(rows: readonly PendingInvitationRow[]): Promise<void>;
}

/** A fresh database with the invitee's account row (its seed under a loaded data key). */
export async function openInvitee(
  file: string,
  options: { userId?: string; name?: string; api?: InvitationStorage["api"] } = {},
): Promise<Invitee> {
  const db = await openDatabase(file);
  const userId = options.userId ?? uuidv7();
  const keys = newKeys();
  const dataKey = randomKey();
  const accountRepo = new AccountRepository(db);
  await accountRepo.insertLocal({
    user_id: userId,
    encrypted_keypair_seed: await wrapUnderDataKey(dataKey, keys.seed, KEYPAIR_SEED_LABEL),
  });
  accountRepo.setDataKey(dataKey);
  const notesRepo = new NotesRepository(db, noteProjector);
  if (options.name !== undefined) {
    const name = options.name;
    await updatePersonalProfile(db, notesRepo, userId, () => createProfileDoc({ name }));
  }
  const invitationsRepo = new InvitationsRepository(db);
  const onAccepted = vi.fn();
  const unusedApi = {} as Pick<ApiClient, "getInvitations" | "acceptInvitation" | "deleteInvitation">;
  return {
    userId,
    keys,
    dataKey,
    onAccepted,
    storage: {
      db,
      invitationsRepo,
      accountRepo,
      projectsRepo: new ProjectsRepository(db),
      notesRepo,
      api: options.api ?? unusedApi,
      onAccepted,
    },
    store: (rows) =>
      db.transaction(async (tx) => {
        for (const row of rows) await invitationsRepo.withTx(tx).upsert(row);
      }),
  };
}
