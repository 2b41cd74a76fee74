import { numberOrNull, textOrNull } from "./noteMeta";
import { patchUpdate, withLoadedDoc, type DocUpdate } from "./ydoc";

export interface TrustedContact {
  userId: string;
  email: string;
  /** The contact's public-key fingerprint as shown for verification. */
  fingerprint: string;
  /** When the user verified it, epoch milliseconds. */
  verifiedAt: number;
}

/** The trusted contacts of a personal profile, newest verification first. */
export function readTrustedContacts(update: DocUpdate): TrustedContact[] {
  const contacts = withLoadedDoc(update, (doc) => {
    const list: TrustedContact[] = [];
    for (const value of doc.getMap<unknown>("trustedContacts").values()) {
      if (typeof value !== "object" || value === null) continue;
      const entry = value as Record<string, unknown>;
      const userId = textOrNull(entry.userId);
      if (userId === null) continue;
      list.push({
        userId,
        email: textOrNull(entry.email) ?? "",
        fingerprint: textOrNull(entry.fingerprint) ?? "",
        verifiedAt: numberOrNull(entry.verifiedAt) ?? 0,
      });
    }
    return list;
  });
  // Array sort is stable: ties keep the map's order.
  return contacts.sort((a, b) => b.verifiedAt - a.verifiedAt);
}

/** Stores the contact under its user id; an existing entry is replaced whole. */
export function putTrustedContact(update: DocUpdate, contact: TrustedContact): DocUpdate {
  return patchUpdate(update, (doc) => {
    doc.getMap<unknown>("trustedContacts").set(contact.userId, {
      userId: contact.userId,
      email: contact.email,
      fingerprint: contact.fingerprint,
      verifiedAt: contact.verifiedAt,
    });
  });
}
