// The members dialog's lists and actions for a project that exists on the server: members and
// pending invitations from the last good load, and the owner's actions on them (one at a time),
// each followed by a reload. An action's failure shows its message; its confirmation stays open.
import type { ProjectMembers } from "../api/api-types";
import { HttpError } from "../api/errors";
import { createStore, isAbortError } from "../state/corvel";
import { failureText, type FailureText } from "./failureText";
import type { SharingServices } from "./sharingServices";

export type Member = ProjectMembers["members"][number];
export type PendingInvitation = ProjectMembers["invitations"][number];

export interface MembersState {
  members: readonly Member[];
  invitations: readonly PendingInvitation[];
  /** True until the first load has ended. */
  loading: boolean;
  /** The member being removed or the invitation being cancelled. */
  busyId: string | null;
  /** The member being made owner. */
  transferringId: string | null;
  error: FailureText | null;
  /** The member awaiting the removal confirmation. */
  confirmRemove: Member | null;
  /** The member awaiting the ownership confirmation. */
  confirmTransfer: Member | null;
  inviting: boolean;
}

const initialMembers: MembersState = {
  members: [],
  invitations: [],
  loading: true,
  busyId: null,
  transferringId: null,
  error: null,
  confirmRemove: null,
  confirmTransfer: null,
  inviting: false,
};

/** Whether some removal, cancellation or transfer runs (every member action waits for it). */
export const actionRunning = (s: MembersState): boolean => s.busyId !== null || s.transferringId !== null;

export function createMembersFlow(projectId: string, services: SharingServices) {
  return createStore({ members: initialMembers }, ({ operations, get, update }) => {
    const patch = (changes: Partial<MembersState>) => update("members", (s) => ({ ...s, ...changes }));

    /** Runs one action with its busy mark, reloads after it, and shows its failure. */
    async function act(
      mark: Partial<Pick<MembersState, "busyId" | "transferringId">>,
      work: () => Promise<unknown>,
      failed: (error: unknown) => FailureText,
      done: Partial<MembersState>,
      signal: AbortSignal,
    ): Promise<void> {
      patch({ ...mark, error: null });
      try {
        await work();
        signal.throwIfAborted();
        // A reload that a newer one replaced still counts as done.
        await operations.load().promise.catch(() => undefined);
        patch(done);
      } catch (error) {
        if (isAbortError(error)) throw error;
        patch({ error: failed(error) });
      } finally {
        if (!signal.aborted) patch(Object.fromEntries(Object.keys(mark).map((k) => [k, null])));
      }
    }

    return {
      /** Loads the lists; a failure keeps the earlier ones. */
      load: {
        type: "async",
        concurrency: "switchLatest",
        execute: async (_: void, signal: AbortSignal) => {
          try {
            const { members, invitations } = await services.api().getProjectMembers(projectId);
            signal.throwIfAborted();
            patch({ members, invitations, loading: false });
          } catch (error) {
            if (isAbortError(error)) throw error;
            patch({ error: failureText(error, "members.failedToLoad"), loading: false });
          }
        },
      },
      askRemove: { type: "sync", execute: (member: Member | null) => patch({ confirmRemove: member }) },
      askTransfer: { type: "sync", execute: (member: Member | null) => patch({ confirmTransfer: member }) },
      setInviting: { type: "sync", execute: (inviting: boolean) => patch({ inviting }) },
      remove: {
        type: "async",
        concurrency: "deduplicate",
        execute: async (member: Member, signal: AbortSignal) => {
          if (actionRunning(get("members"))) return;
          await act(
            { busyId: member.user_id },
            () => services.api().removeMember(projectId, member.user_id),
            (error) => failureText(error, "members.failedToRemove"),
            { confirmRemove: null },
            signal,
          );
        },
      },
      transfer: {
        type: "async",
        concurrency: "deduplicate",
        execute: async (member: Member, signal: AbortSignal) => {
          if (actionRunning(get("members"))) return;
          await act(
            { transferringId: member.user_id },
            () => services.api().transferProjectOwner(projectId, { new_owner_id: member.user_id }),
            (error) =>
              error instanceof HttpError && error.status === 429
                ? { key: "members.newOwnerStorageFull" }
                : failureText(error, "members.failedToTransfer"),
            { confirmTransfer: null },
            signal,
          );
        },
      },
      cancelInvitation: {
        type: "async",
        concurrency: "deduplicate",
        execute: async (invitationId: string, signal: AbortSignal) => {
          if (get("members").busyId !== null) return;
          await act(
            { busyId: invitationId },
            () => services.api().deleteInvitation(invitationId),
            (error) => failureText(error, "members.failedToCancelInvitation"),
            {},
            signal,
          );
        },
      },
    } as const;
  });
}

export type MembersFlow = ReturnType<typeof createMembersFlow>;
