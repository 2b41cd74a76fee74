// Request and reply records of the server protocol, as the application uses them. Ids are UUID
// texts here (16 bytes on the wire); envelopes, sealed blobs, keys and signatures are bytes.
// Replies are the decoded bodies, typed by the fields callers rely on; nothing checks them at run time.

type Bytes = Uint8Array;

export type SaltReply = { salt: Bytes; memory: number; iterations: number; parallelism: number };

export type RegisterRequest = {
  email: string;
  auth_secret: Bytes;
  argon2_salt: Bytes;
  argon2_memory: number;
  argon2_iterations: number;
  argon2_parallelism: number;
  public_key: Bytes;
  encrypted_data_key: Bytes;
  encrypted_keypair_seed: Bytes;
  /** Only when a local notebook is bound to the new account. */
  user_id?: string;
};
export type RegisterReply = { registration_id: string };

export type VerifyEmailRequest = { registration_id: string; code: string };
export type SessionReply = { user_id: string; session_token: string };

export type LoginRequest = { email: string; auth_secret: Bytes };
export type LoginReply = SessionReply & {
  encrypted_data_key: Bytes;
  encrypted_keypair_seed: Bytes;
  server_clock: number;
};

export type ChangePasswordRequest = {
  current_auth_secret: Bytes;
  new_auth_secret: Bytes;
  new_argon2_salt: Bytes;
  new_argon2_memory: number;
  new_argon2_iterations: number;
  new_argon2_parallelism: number;
  new_encrypted_data_key: Bytes;
  rotation?: {
    new_encrypted_keypair_seed: Bytes;
    new_public_key: Bytes;
    nonce: Bytes;
    new_device_name_encrypted?: Bytes;
  };
};
export type ChangePasswordReply = { session_token: string; server_clock: number } | undefined;

export type BugReport = {
  description: string;
  app_version: string;
  platform: string;
  os_version: string;
  device: string;
  log: string | null;
  screenshots: Bytes[];
};

export type VersionInfo = {
  latest_desktop_version: string;
  latest_mobile_version: string;
  latest_android_url?: string;
  min_client_version: string;
};

export type SessionInfo = {
  session_id: string;
  device_name_encrypted?: Bytes;
  created_at_ms: number;
  last_active_ms: number;
  last_ip?: string;
  client_version?: string;
  current: boolean;
};

export type UserLookup = { user_id: string; public_key: Bytes };

export type PushUpdate = {
  note_id: string;
  encrypted_blob: Bytes;
  owner_user_id: string;
  project_id: string | undefined;
  type: string | undefined;
  created_at: number;
  last_seen_clock: number | undefined;
};
export type PushResult =
  | { status: "ok"; note_id: string; server_clock: number }
  | { note_id: string; error: { code: string; message: string } };

export type NoteEntry = {
  note_id: string;
  project_id?: string;
  encrypted_blob: Bytes;
  server_clock: number;
  owner_user_id?: string;
  note_type?: "note" | "project_meta" | "user_profile";
  created_at: number;
  attachments_added?: string[];
  attachments_removed?: string[];
};

export type ProjectKeyGrant = {
  recipient_user_id: string;
  key_epoch: number;
  version: number;
  ecies_blob: Bytes;
  signature: Bytes;
  project_id?: string;
  created_by?: string;
};

export type PullEntry = { type: string; server_clock: number; [member: string]: unknown };

export type PullPage = {
  entries: PullEntry[];
  server_clock: number;
  has_more: boolean;
  bytes_used?: number;
  bytes_limit?: number;
  grants?: ProjectKeyGrant[];
  owed_rekeys?: string[];
};

export type SyncManifest = { notes: { note_id: string; server_clock: number }[]; project_ids: string[] };

export type CreateProjectRequest = {
  project_id: string;
  meta_note_id: string;
  encrypted_project_key: Bytes;
  encrypted_metadata: Bytes;
};

export type InvitationRequest = {
  user_id: string;
  encrypted_project_key: Bytes;
  encrypted_preview: Bytes;
  signature: Bytes;
};

export type ProjectInvitation = {
  invitation_id: string;
  project_id: string;
  invited_by: string;
  invited_by_email: string;
  invited_by_public_key: Bytes;
  encrypted_preview: Bytes;
  encrypted_project_key: Bytes;
  signature: Bytes;
  created_at: number;
};

export type ProjectMembers = {
  members: { user_id: string; email: string; is_owner: boolean }[];
  invitations: {
    invitation_id: string;
    invitee_user_id: string;
    invitee_email: string;
    invited_by_email: string;
  }[];
};

export type ProjectKeyReply = { encrypted_project_key: Bytes; meta_note_id?: string };

export type RekeyRequest = { expected_base_epoch: number; owner_key_blob: Bytes; grants: ProjectKeyGrant[] };

export type BeginUploadRequest = { note_id: string; encrypted_size: number; encrypted_metadata: Bytes };

export type AttachmentReply = { url: string; encrypted_metadata?: Bytes };
