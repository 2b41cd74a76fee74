// Test support: accounts at the run's fake server, signed in through the host's HTTP commands.
// Not part of the product.
import { randomUUID } from "node:crypto";

import type { ApiClient } from "../../api/client";
import { createHostFetch } from "../../api/host-fetch";
import { completeRegistration, registerWithPassword } from "../../crypto";
import { invoke } from "../../host/invoke";
import { fakeApi, fakeServerClient } from "../notes/notesStoreTestSupport";

export interface FakeAccount {
  email: string;
  userId: string;
  /** A client signed in with the account's first session. */
  api: ApiClient;
  /** Signs in once more: a client on a new session of the account. */
  login(): Promise<ApiClient>;
}

const bytes = (n: number, fill: number) => new Uint8Array(n).fill(fill);

/** The code the fake "would have e-mailed", asked through the host: a test under happy-dom has a
 * fetch of its own with a page origin. */
async function verificationCode(registrationId: string): Promise<string> {
  const res = await createHostFetch((cmd, args, options) => invoke(cmd, args, options))(
    `${fakeApi}/__test/verification-code?registration_id=${registrationId}`,
  );
  return (JSON.parse(await res.text()) as { code: string }).code;
}

export interface PasswordAccount {
  email: string;
  password: string;
  userId: string;
}

/** A server account with real keys behind a password, registered through a client of its own. */
export async function passwordAccount(password = "pw-account"): Promise<PasswordAccount> {
  const api = fakeServerClient();
  const email = `account-${randomUUID()}@test.pemra`;
  const pending = await registerWithPassword(api, { email, password });
  const done = await completeRegistration(api, {
    ...pending,
    code: await verificationCode(pending.registrationId),
  });
  return { email, password, userId: done.user_id };
}

/** `publicKey`: the bundle the server publishes for the account (by default 32 placeholder bytes). */
export async function fakeAccount(options: { publicKey?: Uint8Array } = {}): Promise<FakeAccount> {
  const api = fakeServerClient();
  const email = `stores-${randomUUID()}@test.pemra`;
  const authSecret = bytes(32, 7);
  const { registration_id } = await api.register({
    email,
    auth_secret: authSecret,
    argon2_salt: bytes(16, 1),
    argon2_memory: 1,
    argon2_iterations: 1,
    argon2_parallelism: 1,
    public_key: options.publicKey ?? bytes(32, 2),
    encrypted_data_key: bytes(60, 3),
    encrypted_keypair_seed: bytes(60, 4),
  });
  const session = await api.verifyEmail({ registration_id, code: await verificationCode(registration_id) });
  api.setSessionToken(session.session_token);
  return {
    email,
    userId: session.user_id,
    api,
    async login() {
      const client = fakeServerClient();
      const reply = await client.login({ email, auth_secret: authSecret });
      client.setSessionToken(reply.session_token);
      return client;
    },
  };
}

/** The guest joins the owner's project: invited and accepted, with placeholder key bytes. */
export async function joinProject(owner: ApiClient, projectId: string, guest: FakeAccount): Promise<void> {
  await owner.createInvitation(projectId, {
    user_id: guest.userId,
    encrypted_project_key: new Uint8Array(30),
    encrypted_preview: new Uint8Array(9),
    signature: new Uint8Array(64),
  });
  const { invitations } = await guest.api.getInvitations();
  const invitation = invitations.find((i) => i.project_id === projectId)!;
  await guest.api.acceptInvitation(invitation.invitation_id, { encrypted_project_key: new Uint8Array(30) });
}
