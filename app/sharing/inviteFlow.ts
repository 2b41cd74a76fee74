// The invite dialog's steps: look the invitee up by e-mail (or take a verified contact), show the
// fingerprint to compare, then seal, sign and send the invitation. Sending counts as verifying the
// invitee, who becomes a trusted contact with the fingerprint that was shown.
import type { UserLookup } from "../api/api-types";
import { publicKeyFingerprint } from "../crypto/fingerprint";
import type { TrustedContact } from "../docs/trustedContacts";
import { createStore, isAbortError } from "../state/corvel";
import type { ProfileStore } from "../stores/session/profileStore";
import { failureText, type FailureText } from "./failureText";
import { encodeInvitationPreview } from "../stores/features/invitationFormat";
import { loadKeypairSeed } from "../stores/device/keypairSeed";
import { sealInvitation } from "./sealInvitation";
import type { SharingServices } from "./sharingServices";

export type InviteStep = "email" | "verify" | "sending";
/** "manual": an e-mail typed in; "trusted": a verified contact whose key is unchanged; "changed": one whose key changed. */
export type InviteMode = "manual" | "trusted" | "changed";

export interface InviteState {
  step: InviteStep;
  email: string;
  error: FailureText | null;
  /** The looked-up invitee. */
  user: UserLookup | null;
  /** The looked-up key's fingerprint. */
  fingerprint: string;
  mode: InviteMode;
  /** The display-name dialog is open (sending waits for a name). */
  naming: boolean;
}

export interface InviteDeps {
  projectId: string;
  projectName: string;
  services: SharingServices;
  profile: Pick<ProfileStore, "get" | "operations">;
  onInvited: () => void;
  onClose: () => void;
}

const initialInvite: InviteState = {
  step: "email",
  email: "",
  error: null,
  user: null,
  fingerprint: "",
  mode: "manual",
  naming: false,
};

const hasName = (name: string) => name.trim() !== "";

export function createInviteFlow(deps: InviteDeps) {
  const { services, profile } = deps;
  return createStore({ invite: initialInvite }, ({ operations, get, update }) => {
    const patch = (changes: Partial<InviteState>) => update("invite", (s) => ({ ...s, ...changes }));
    // The server tells the invitee that someone wants to verify their key; a failure never stops
    // the invitation, and a slow answer never holds the dialog.
    const nudge = (userId: string) => {
      services
        .api()
        .sendVerificationNudge(userId)
        .catch(() => undefined);
    };

    /** Looks the e-mail up; the step moves on with the mode `modeOf` gives for the fingerprint. */
    async function lookUp(
      email: string,
      signal: AbortSignal,
      modeOf: (fingerprint: string) => InviteMode,
    ): Promise<void> {
      patch({ error: null });
      try {
        const user = await services.api().lookupUser(email);
        signal.throwIfAborted();
        const fingerprint = publicKeyFingerprint(user.public_key);
        const mode = modeOf(fingerprint);
        if (mode !== "trusted") nudge(user.user_id);
        patch({ user, fingerprint, mode, step: "verify" });
      } catch (error) {
        if (isAbortError(error)) throw error;
        patch({ error: failureText(error, "invite.userNotFound") });
      }
    }

    async function seal(user: UserLookup, inviterName: string) {
      const accountRepo = services.accountRepo();
      if (accountRepo === null) throw new Error("Not initialized");
      const seed = await loadKeypairSeed(accountRepo);
      const project = await services.projectsRepo().getById(deps.projectId);
      if (!project) throw new Error("Project not found");
      return sealInvitation({
        projectId: deps.projectId,
        keySet: project.encryption_key,
        inviteeBundle: user.public_key,
        preview: encodeInvitationPreview({
          project_name: deps.projectName,
          inviter_display_name: inviterName,
        }),
        inviterSeed: seed,
      });
    }

    return {
      setEmail: { type: "sync", execute: (email: string) => patch({ email }) },
      /** Looks up the typed e-mail (nothing while it is empty). */
      lookUp: {
        type: "async",
        concurrency: "cancelPrevious",
        key: () => "lookUp",
        execute: async (_: void, signal: AbortSignal) => {
          const email = get("invite").email.trim();
          if (email === "") return;
          await lookUp(email, signal, () => "manual");
        },
      },
      /** Takes a verified contact: its key is looked up again and compared with the stored fingerprint. */
      pickContact: {
        type: "async",
        concurrency: "cancelPrevious",
        key: () => "lookUp",
        execute: async (contact: TrustedContact, signal: AbortSignal) => {
          patch({ email: contact.email });
          await lookUp(contact.email, signal, (fingerprint) =>
            fingerprint === contact.fingerprint ? "trusted" : "changed",
          );
        },
      },
      send: {
        type: "async",
        concurrency: "deduplicate",
        execute: async (_: void, signal: AbortSignal) => {
          const { user, fingerprint, email } = get("invite");
          if (user === null) return;
          const inviterName = profile.get("state").name;
          if (!hasName(inviterName)) {
            patch({ naming: true });
            return;
          }
          patch({ step: "sending", error: null });
          try {
            const body = await seal(user, inviterName);
            signal.throwIfAborted();
            await services.api().createInvitation(deps.projectId, { user_id: user.user_id, ...body });
          } catch (error) {
            if (isAbortError(error)) throw error;
            patch({ step: "verify", error: failureText(error, "invite.failedToSend") });
            return;
          }
          try {
            await profile.operations.addTrustedContact({
              userId: user.user_id,
              email: email.trim(),
              fingerprint,
              verifiedAt: Date.now(),
            });
          } catch {
            // The invitation stands; the contact is recorded at the next verification.
          }
          if (signal.aborted) return;
          deps.onInvited();
          deps.onClose();
        },
      },
      /** The display-name dialog closed: the send goes on only when a name is now set. */
      nameDialogClosed: {
        type: "sync",
        execute: () => {
          patch({ naming: false });
          if (hasName(profile.get("state").name)) void operations.send().promise.catch(() => undefined);
        },
      },
    } as const;
  });
}

export type InviteFlow = ReturnType<typeof createInviteFlow>;
