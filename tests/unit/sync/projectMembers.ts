// Users with shared projects on the sync bench: each user is a device in a module graph of its
// own, with that graph's sync and crypto modules (so log lines and errors are that device's), and
// memberships are made through the API client as the application makes them.
import { randomUUID } from "node:crypto";
import { vi } from "vitest";
import type { SyncContext } from "../../../app/sync/types";
import type { Account, Device, DeviceOptions } from "./device";

type SyncModule = typeof import("../../../app/sync");
type CryptoModule = typeof import("../../../app/crypto");
type ProfileModule = typeof import("../../../app/docs/profileNotes");

export interface User {
  device: Device;
  sync: SyncModule;
  crypto: CryptoModule;
  profiles: ProfileModule;
  ctx: SyncContext;
  userId: string;
  email: string;
  dataKey: Uint8Array;
  /** The key-pair seed, opened from the account row. */
  seed(): Promise<Uint8Array>;
  /** The bundle the server publishes for this user, and its fingerprint. */
  published(): Promise<{ bundle: Uint8Array; fingerprint: string }>;
  close(): Promise<void>;
}

export function contextOf(device: Device, deps: Partial<Device["deps"]> = {}): SyncContext {
  return {
    deps: { ...device.deps, ...deps },
    lastSyncedClock: 0,
    pqKeyChecked: false,
    reconcileRequested: false,
    rekeyDeferredActive: false,
    rekeyHeldActive: false,
  };
}

export async function openUser(options: DeviceOptions & { account?: Account } = {}): Promise<User> {
  vi.resetModules();
  const { openDevice } = await import("./device");
  const device = await openDevice(options);
  const sync = await import("../../../app/sync");
  const crypto = await import("../../../app/crypto");
  const profiles = await import("../../../app/docs/profileNotes");
  const { publicKeyFingerprint } = await import("../../../app/crypto/fingerprint");
  const { session } = device;
  return {
    device,
    sync,
    crypto,
    profiles,
    ctx: contextOf(device),
    userId: session.user_id,
    email: device.account.email,
    dataKey: session.dataKey,
    seed: () =>
      crypto.unwrapUnderDataKey(session.dataKey, session.encrypted_keypair_seed, crypto.KEYPAIR_SEED_LABEL),
    published: async () => {
      const { public_key } = await device.api.lookupUser(device.account.email);
      return { bundle: public_key, fingerprint: publicKeyFingerprint(public_key) };
    },
    close: () => device.close(),
  };
}

/** The user's own copy of a project key set, as the server keeps it. */
export function wrapFor(user: User, projectId: string, keySet: Uint8Array): Promise<Uint8Array> {
  return user.crypto.wrapUnderDataKey(
    user.dataKey,
    keySet,
    user.crypto.projectKeyLabel(projectId, user.userId),
  );
}

/** Stores a project row on the user's device (bound to a transaction: it binds the key set). */
export async function storeProject(
  user: User,
  projectId: string,
  keySet: Uint8Array,
  row: { name?: string; color?: string; sort_order?: number } = {},
): Promise<void> {
  const { db, projectsRepo } = user.device.deps;
  const now = Date.now();
  await db.transaction((tx) =>
    projectsRepo.withTx(tx).insert({
      id: projectId,
      name: row.name ?? "Project",
      color: row.color ?? "#000000",
      sort_order: row.sort_order ?? 0,
      encryption_key: keySet,
      meta_note_id: null,
      created_at: now,
      updated_at: now,
    }),
  );
}

/**
 * A project the owner creates on the server (at epoch 0) and holds locally; answers its id, key set
 * and the id of the metadata note the server keeps for it.
 */
export async function createProject(
  owner: User,
  keySet: Uint8Array = owner.crypto.randomKey(),
  serverKey?: Uint8Array,
): Promise<{ projectId: string; keySet: Uint8Array; metaNoteId: string }> {
  const projectId = randomUUID();
  const metaNoteId = randomUUID();
  await owner.device.api.createProject({
    project_id: projectId,
    meta_note_id: metaNoteId,
    encrypted_project_key: serverKey ?? (await wrapFor(owner, projectId, keySet)),
    encrypted_metadata: new Uint8Array([1]),
  });
  await storeProject(owner, projectId, keySet);
  return { projectId, keySet, metaNoteId };
}

/** The owner invites; the invitee accepts when `accept` (and then loads the project). */
export async function invite(
  owner: User,
  invitee: User,
  projectId: string,
  keySet: Uint8Array,
  accept = true,
): Promise<void> {
  await owner.device.api.createInvitation(projectId, {
    user_id: invitee.userId,
    encrypted_project_key: new Uint8Array([1]),
    encrypted_preview: new Uint8Array([1]),
    signature: new Uint8Array([1]),
  });
  if (!accept) return;
  const { invitations } = await invitee.device.api.getInvitations();
  const invitation = invitations.find((i) => i.project_id === projectId)!;
  await invitee.device.api.acceptInvitation(invitation.invitation_id, {
    encrypted_project_key: await wrapFor(invitee, projectId, keySet),
  });
  await invitee.sync.loadProject(invitee.ctx, projectId, invitee.dataKey, invitee.userId, false);
}

/** `user` records `other`'s currently published key as verified (or the given fingerprint). */
export async function trust(user: User, other: User, fingerprint?: string): Promise<void> {
  await user.profiles.saveTrustedContact(user.device.deps.notesRepo, user.userId, {
    userId: other.userId,
    email: other.email,
    fingerprint: fingerprint ?? (await other.published()).fingerprint,
    verifiedAt: Date.now(),
  });
}

/** The project's key set on the user's device (deleted rows included). */
export async function localKeySet(user: User, projectId: string): Promise<Uint8Array | undefined> {
  const { projectsRepo } = user.device.deps;
  projectsRepo.invalidate();
  return (await projectsRepo.getByIdIncludingDeleted(projectId))?.encryption_key;
}

/** Counts the calls of one API client method. */
export function countCalls<K extends keyof Device["api"]>(user: User, method: K): { calls: unknown[][] } {
  const api = user.device.api as unknown as Record<string, (...args: unknown[]) => unknown>;
  const original = api[method as string]!.bind(api);
  const record = { calls: [] as unknown[][] };
  api[method as string] = (...args: unknown[]) => {
    record.calls.push(args);
    return original(...args);
  };
  return record;
}
