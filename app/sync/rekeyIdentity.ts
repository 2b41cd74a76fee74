// What both sides of a key rotation need once per call: the user's own key-pair seed (to open and
// sign grants) and the contacts the user has verified by fingerprint; and, per call, the public
// key bundles of the people involved, each looked up once.
import { unwrapUnderDataKey } from "../crypto/dataKey";
import { publicKeyFingerprint } from "../crypto/fingerprint";
import { KEYPAIR_SEED_LABEL } from "../crypto/labels";
import { loadTrustedContacts } from "../docs/profileNotes";
import type { TrustedContact } from "../docs/trustedContacts";
import type { SyncContext } from "./types";

export interface RekeyIdentity {
  keypairSeed: Uint8Array;
  contacts: Map<string, TrustedContact>;
}

/** Null without an account row; a seed that cannot be opened or contacts that cannot be read throw. */
export async function loadRekeyIdentity(
  ctx: SyncContext,
  dataKeySet: Uint8Array,
  userId: string,
): Promise<RekeyIdentity | null> {
  const account = await ctx.deps.accountRepo.get();
  if (!account) return null;
  const keypairSeed = await unwrapUnderDataKey(
    dataKeySet,
    account.encrypted_keypair_seed,
    KEYPAIR_SEED_LABEL,
  );
  const contacts = await loadTrustedContacts(ctx.deps.notesRepo, userId);
  return { keypairSeed, contacts };
}

export interface PublishedKey {
  bundle: Uint8Array;
  fingerprint: string;
}

/** The bundles the server publishes, by user id, each looked up once per call. */
export class PublishedKeys {
  private readonly byUser = new Map<string, Promise<PublishedKey>>();

  constructor(private readonly ctx: SyncContext) {}

  get(userId: string, email: string): Promise<PublishedKey> {
    let known = this.byUser.get(userId);
    if (!known) {
      known = this.ctx.deps.api.lookupUser(email).then(({ public_key }) => ({
        bundle: public_key,
        fingerprint: publicKeyFingerprint(public_key),
      }));
      // A failed lookup is not kept: the next grant or recipient asks again.
      known.catch(() => this.byUser.delete(userId));
      this.byUser.set(userId, known);
    }
    return known;
  }
}

/** Verified: a trusted contact whose verified fingerprint is the one published now. */
export function isVerified(identity: RekeyIdentity, userId: string, fingerprint: string): boolean {
  return identity.contacts.get(userId)?.fingerprint === fingerprint;
}
