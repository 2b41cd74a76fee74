// The people a user has to verify before project keys can travel, gathered from the sync engine's
// reports: one entry per person with the projects that wait for them.
import type { RekeyDeferral, RekeyHold } from "../sync/appEvents";

export interface KeyVerificationItem {
  userId: string;
  email: string;
  fingerprint: string;
  /** A contact the user verified earlier now publishes another key. */
  changed: boolean;
  projectNames: string[];
}

/**
 * One item per user in order of first sight, signers of deferred grants first, then the
 * unverified recipients of held rotations. An item keeps the first e-mail and fingerprint seen
 * for its user; its projects are named by `projectName` and listed once each.
 */
export function groupKeyVerificationItems(
  deferrals: readonly RekeyDeferral[],
  holds: readonly RekeyHold[],
  projectName: (projectId: string) => string,
): KeyVerificationItem[] {
  const items = new Map<string, KeyVerificationItem>();
  const itemOf = (userId: string, email: string, fingerprint: string, changed: boolean) => {
    let item = items.get(userId);
    if (!item) {
      item = { userId, email, fingerprint, changed, projectNames: [] };
      items.set(userId, item);
    }
    return item;
  };
  const addProject = (item: KeyVerificationItem, projectId: string) => {
    const name = projectName(projectId);
    if (!item.projectNames.includes(name)) item.projectNames.push(name);
  };
  for (const deferral of deferrals) {
    const changed = deferral.reason === "changed";
    const item = itemOf(deferral.signerUserId, deferral.signerEmail, deferral.signerFingerprint, changed);
    addProject(item, deferral.projectId);
    if (changed) item.changed = true;
  }
  for (const hold of holds) {
    for (const recipient of hold.unverifiedRecipients) {
      addProject(itemOf(recipient.userId, recipient.email, recipient.fingerprint, false), hold.projectId);
    }
  }
  return [...items.values()];
}

/** "<userId>:<fingerprint>" of every deferral's signer and every unverified recipient of a hold. */
export function dismissalKeys(deferrals: readonly RekeyDeferral[], holds: readonly RekeyHold[]): string[] {
  return [
    ...deferrals.map((d) => `${d.signerUserId}:${d.signerFingerprint}`),
    ...holds.flatMap((h) => h.unverifiedRecipients.map((r) => `${r.userId}:${r.fingerprint}`)),
  ];
}
