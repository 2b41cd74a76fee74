import type { PendingInvitationRow } from "./tableRows";
import type { DbAdapter } from "./types";

const UPSERT =
  "INSERT INTO pending_invitations (invitation_id, project_id, invited_by, invited_by_email, " +
  "invited_by_public_key, encrypted_preview, encrypted_project_key, signature, created_at) " +
  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(invitation_id) DO UPDATE SET " +
  "project_id = excluded.project_id, invited_by = excluded.invited_by, " +
  "invited_by_email = excluded.invited_by_email, invited_by_public_key = excluded.invited_by_public_key, " +
  "encrypted_preview = excluded.encrypted_preview, encrypted_project_key = excluded.encrypted_project_key, " +
  "signature = excluded.signature, created_at = excluded.created_at";

/** The invitations to shared projects that the server lists and this device has not answered. */
export class InvitationsRepository {
  constructor(readonly db: DbAdapter) {}

  withTx(tx: DbAdapter): InvitationsRepository {
    return tx === this.db ? this : new InvitationsRepository(tx);
  }

  /** Newest first. */
  listAll(): Promise<PendingInvitationRow[]> {
    return this.db.select<PendingInvitationRow>("SELECT * FROM pending_invitations ORDER BY created_at DESC");
  }

  /** Binds bytes: call it on a repository bound to a transaction. */
  async upsert(row: PendingInvitationRow): Promise<void> {
    await this.db.execute(UPSERT, [
      row.invitation_id,
      row.project_id,
      row.invited_by,
      row.invited_by_email,
      row.invited_by_public_key,
      row.encrypted_preview,
      row.encrypted_project_key,
      row.signature,
      row.created_at,
    ]);
  }

  async deleteById(invitationId: string): Promise<void> {
    await this.db.execute("DELETE FROM pending_invitations WHERE invitation_id = ?", [invitationId]);
  }

  async deleteAll(): Promise<void> {
    await this.db.execute("DELETE FROM pending_invitations");
  }
}
