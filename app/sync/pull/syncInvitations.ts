// Mirroring the server's list of invitations addressed to this user. Never fails: a list that
// cannot be fetched or stored leaves the mirror as it was.
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import { raise } from "../raise";
import type { SyncEngineDeps } from "../types";

export async function syncInvitations(
  deps: Pick<SyncEngineDeps, "api" | "db" | "invitationsRepo" | "events">,
): Promise<void> {
  try {
    const { invitations } = await deps.api.getInvitations();
    await deps.db.transaction(async (tx) => {
      const repo = deps.invitationsRepo.withTx(tx);
      const listed = new Set(invitations.map((i) => i.invitation_id));
      for (const invitation of invitations) {
        const { invitation_id, project_id, invited_by, invited_by_email, invited_by_public_key } = invitation;
        const { encrypted_preview, encrypted_project_key, signature, created_at } = invitation;
        await repo.upsert({
          invitation_id,
          project_id,
          invited_by,
          invited_by_email,
          invited_by_public_key,
          encrypted_preview,
          encrypted_project_key,
          signature,
          created_at,
        });
      }
      for (const row of await repo.listAll()) {
        if (!listed.has(row.invitation_id)) await repo.deleteById(row.invitation_id);
      }
    });
    raise(deps.events.invitationsChanged, undefined);
    logger.info(`sync.pullRemote: synced ${invitations.length} invitations`);
  } catch (err) {
    logger.info(`sync.pullRemote: failed to sync invitations: ${errorMessage(err)}`);
  }
}
