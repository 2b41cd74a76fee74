// The fake server's in-memory state: accounts, sessions, notes with one growing clock, projects
// with their keys and members, invitations, attachments and bug reports. Blobs stay opaque.
import { createHash, randomBytes, randomUUID } from "node:crypto";

export type Bytes = Uint8Array;

export interface User {
  user_id: string;
  email: string;
  auth_secret: Bytes;
  argon2_salt: Bytes;
  argon2_memory: number;
  argon2_iterations: number;
  argon2_parallelism: number;
  public_key: Bytes;
  encrypted_data_key: Bytes;
  encrypted_keypair_seed: Bytes;
  bugReports: number[];
}

export interface Registration {
  registration_id: string;
  code: string;
  fields: Omit<User, "user_id" | "bugReports"> & { user_id?: string };
}

export interface Session {
  session_id: string;
  token: string;
  user_id: string;
  created_at_ms: number;
  last_active_ms: number;
  last_ip?: string;
  client_version?: string;
  device_name_encrypted?: Bytes;
}

export interface Note {
  note_id: string;
  owner_user_id: string;
  project_id?: string;
  note_type: string;
  encrypted_blob: Bytes;
  created_at: number;
  server_clock: number;
  deleted: boolean;
}

export interface MemberKey {
  encrypted_project_key: Bytes;
  key_epoch: number;
}

export interface Grant {
  recipient_user_id: string;
  key_epoch: number;
  version: number;
  ecies_blob: Bytes;
  signature: Bytes;
  project_id: string;
  created_by: string;
}

export interface Project {
  project_id: string;
  owner_user_id: string;
  meta_note_id: string;
  encrypted_metadata: Bytes;
  epoch: number;
  members: Map<string, MemberKey>;
  grants: Map<string, Grant>;
  owedRekey: boolean;
}

export interface Invitation {
  invitation_id: string;
  project_id: string;
  invited_by: string;
  invitee_user_id: string;
  encrypted_project_key: Bytes;
  encrypted_preview: Bytes;
  signature: Bytes;
  created_at: number;
  key_epoch: number;
}

export interface Attachment {
  attachment_id: string;
  note_id: string;
  uploader: string;
  encrypted_size: number;
  encrypted_metadata: Bytes;
  bytes?: Bytes;
  complete: boolean;
  uploadSig: string;
  downloadSig: string;
}

export interface PullEvent {
  clock: number;
  audience: Set<string>;
  entry: Record<string, unknown>;
}

/** Failures a test switches on for its own account (`/__test/switch`). */
export interface Switches {
  /** "refuse": the upgrade gets 503; "hang": the connection is accepted and never upgraded. */
  upgrade?: "refuse" | "hang";
  /** The profile check (GET /v1/auth/profile) answers 401, or nothing at all. */
  profile?: "401" | "hang";
  /** Every `push` answers 503 until switched off: the account's local changes stay unsent. */
  push?: "refuse";
  /** How many of the next `getManifest` and `hydrate` calls answer 503. */
  failManifest?: number;
  failHydrate?: number;
  /** How many of the next `submitBugReport` calls answer 500. */
  failBugReports?: number;
  /** The account's storage counts as full (used = the limit), without uploading 1 GiB. */
  storageFull?: boolean;
  /** "hold": "revoked" pushes to the account's sockets wait until the switch is turned off. */
  revoked?: "hold";
}

export const BYTES_LIMIT = 1024 * 1024 * 1024;

export class FakeState {
  clock = 0;
  users = new Map<string, User>();
  usersByEmail = new Map<string, string>();
  registrations = new Map<string, Registration>();
  sessions = new Map<string, Session>();
  wsTokens = new Map<string, string>();
  notes = new Map<string, Note>();
  projects = new Map<string, Project>();
  invitations = new Map<string, Invitation>();
  attachments = new Map<string, Attachment>();
  events: PullEvent[] = [];
  bugReports: Record<string, unknown>[] = [];
  /** By user id. */
  switches = new Map<string, Switches>();
  /** By user id: the replies the next pulls get instead of the log (`/__test/pull-script`). */
  pullScripts = new Map<string, Record<string, unknown>[]>();
  /** The desktop update on offer: the record the updater gets, and the packages it may download. */
  update: { record: Record<string, unknown>; packages: Map<string, Uint8Array> } | undefined;
  version = {
    latest_desktop_version: "1.0.5",
    latest_mobile_version: "1.0.5",
    min_client_version: "1.0.0",
  };
  /** Version records set by a test for one account's sessions, in place of `version`. */
  versionFor = new Map<string, FakeState["version"]>();

  newToken(): string {
    return randomBytes(32).toString("hex");
  }

  newCode(): string {
    return String(100000 + (randomBytes(4).readUInt32BE(0) % 900000));
  }

  newId(): string {
    return randomUUID();
  }

  /** A salt for an unknown address that is stable per address, so answers do not reveal accounts. */
  decoySalt(email: string): Bytes {
    return new Uint8Array(createHash("sha256").update(`salt:${email}`).digest().subarray(0, 16));
  }

  /** Appends one pull entry for these users; returns its clock. */
  addEvent(audience: Iterable<string>, entry: Record<string, unknown>): number {
    this.clock++;
    this.events.push({
      clock: this.clock,
      audience: new Set(audience),
      entry: { ...entry, server_clock: this.clock },
    });
    return this.clock;
  }

  isMember(projectId: string | undefined, userId: string): boolean {
    if (projectId === undefined) return false;
    return this.projects.get(projectId)?.members.has(userId) ?? false;
  }

  /** Who sees a note's changes: its owner for a personal note, every member for a project note. */
  noteAudience(note: { owner_user_id: string; project_id?: string }): string[] {
    if (note.project_id === undefined) return [note.owner_user_id];
    return [...(this.projects.get(note.project_id)?.members.keys() ?? [])];
  }

  canSeeNote(note: Note, userId: string): boolean {
    return note.project_id === undefined
      ? note.owner_user_id === userId
      : this.isMember(note.project_id, userId);
  }

  bytesUsed(userId: string): number {
    if (this.switches.get(userId)?.storageFull) return BYTES_LIMIT;
    let total = 0;
    for (const note of this.notes.values()) {
      if (!note.deleted && note.owner_user_id === userId) total += note.encrypted_blob.length;
    }
    for (const att of this.attachments.values()) {
      if (att.uploader === userId && att.bytes) total += att.bytes.length;
    }
    return total;
  }
}
