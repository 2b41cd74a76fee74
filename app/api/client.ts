// The server protocol as the application uses it: one method per call, each mapped onto REST
// under /v1 and, where the server offers it, onto RPC while the WebSocket is attached.
import type {
  AttachmentReply,
  BeginUploadRequest,
  BugReport,
  ChangePasswordReply,
  ChangePasswordRequest,
  CreateProjectRequest,
  InvitationRequest,
  LoginReply,
  LoginRequest,
  ProjectInvitation,
  ProjectKeyReply,
  ProjectMembers,
  PullPage,
  PushResult,
  PushUpdate,
  NoteEntry,
  RegisterReply,
  RegisterRequest,
  RekeyRequest,
  SaltReply,
  SessionInfo,
  SessionReply,
  SyncManifest,
  UserLookup,
  VerifyEmailRequest,
  VersionInfo,
} from "./api-types";
import { pathSegment as seg } from "./ids";
import { ApiTransport } from "./transport";
import type { WireRecord, WireValue } from "./wire";

// Replies are typed by what callers rely on; the decoded value is not checked.
const as = <T>(reply: Promise<WireValue>): Promise<T> => reply as Promise<unknown> as Promise<T>;
const nothing = (reply: Promise<WireValue>): Promise<void> => reply.then(() => undefined);

export class ApiClient extends ApiTransport {
  // Account and sign-in (REST only)

  getSalt(email: string): Promise<SaltReply> {
    return as(this.get(`/auth/salt?email=${encodeURIComponent(email)}`));
  }
  register(body: RegisterRequest): Promise<RegisterReply> {
    return as(this.post("/auth/register", body));
  }
  verifyEmail(body: VerifyEmailRequest): Promise<SessionReply> {
    return as(this.post("/auth/verify-email", body));
  }
  resendCode(body: { registration_id: string }): Promise<void> {
    return nothing(this.post("/auth/resend-code", body));
  }
  login(body: LoginRequest): Promise<LoginReply> {
    return as(this.post("/auth/login", body));
  }
  getWsToken(): Promise<{ token: string }> {
    return as(this.post("/auth/ws-token"));
  }
  changePassword(body: ChangePasswordRequest): Promise<ChangePasswordReply> {
    return as(this.patch("/auth/password", body));
  }
  deleteAccount(body: { auth_secret: Uint8Array }): Promise<void> {
    return nothing(this.del("/auth/account", body));
  }
  updatePublicKey(publicKey: Uint8Array): Promise<void> {
    return nothing(this.put("/auth/public-key", { public_key: publicKey }));
  }
  submitBugReport(report: BugReport): Promise<void> {
    return nothing(this.post("/bug-reports", report));
  }
  registerDevice(body: WireRecord): Promise<WireValue> {
    return this.post("/devices", body);
  }

  // Profile, version, sessions and users

  getProfile(): Promise<WireValue> {
    return this.via("profile.get", {}, () => this.get("/auth/profile"));
  }
  getVersionInfo(): Promise<VersionInfo> {
    return as(this.via("version.get", {}, () => this.get("/version")));
  }
  logout(): Promise<void> {
    return nothing(this.via("session.logout", {}, () => this.del("/auth/session")));
  }
  listSessions(): Promise<{ sessions: SessionInfo[] }> {
    return as(this.via("sessions.list", {}, () => this.get("/auth/sessions")));
  }
  revokeSession(sessionId: string): Promise<void> {
    return nothing(
      this.via("sessions.revoke", { session_id: sessionId }, () =>
        this.del(`/auth/sessions/${seg(sessionId)}`),
      ),
    );
  }
  revokeOtherSessions(): Promise<void> {
    return nothing(this.via("sessions.revoke_others", {}, () => this.del("/auth/sessions")));
  }
  setSessionDeviceName(deviceNameEncrypted: Uint8Array): Promise<void> {
    const body = { device_name_encrypted: deviceNameEncrypted };
    return nothing(
      this.via("sessions.set_device_name", body, () => this.put("/auth/sessions/current/device-name", body)),
    );
  }
  lookupUser(email: string): Promise<UserLookup> {
    return as(
      this.via("users.lookup", { email }, () => this.get(`/users?email=${encodeURIComponent(email)}`)),
    );
  }
  sendVerificationNudge(userId: string): Promise<void> {
    return nothing(
      this.via("users.verification_nudge", { user_id: userId }, () =>
        this.post(`/users/${seg(userId)}/verification-nudge`),
      ),
    );
  }

  // Sync and notes

  push(body: { updates: PushUpdate[] }): Promise<{ results: PushResult[] }> {
    return as(this.via("sync.push", body, () => this.post("/sync/push", body)));
  }
  pull(args: { since: number; limit?: number }): Promise<PullPage> {
    const params: WireRecord = { since: args.since };
    const query = new URLSearchParams({ since: String(args.since) });
    if (args.limit !== undefined) {
      params.limit = args.limit;
      query.set("limit", String(args.limit));
    }
    return as(this.via("sync.pull", params, () => this.get(`/sync/pull?${query}`)));
  }
  getManifest(projectId?: string): Promise<SyncManifest> {
    if (projectId === undefined) return as(this.via("sync.manifest", {}, () => this.get("/sync/manifest")));
    const query = new URLSearchParams({ project_id: projectId });
    return as(
      this.via("sync.manifest", { project_id: projectId }, () => this.get(`/sync/manifest?${query}`)),
    );
  }
  hydrate(body: { note_ids: string[] }): Promise<{ entries: NoteEntry[] }> {
    return as(this.via("sync.hydrate", body, () => this.post("/sync/hydrate", body)));
  }
  deleteNote(noteId: string): Promise<void> {
    return nothing(this.via("notes.delete", { note_id: noteId }, () => this.del(`/notes/${seg(noteId)}`)));
  }

  // Projects and invitations

  createProject(body: CreateProjectRequest): Promise<void> {
    return nothing(this.via("projects.create", body, () => this.post("/projects", body)));
  }
  transferProjectOwner(projectId: string, body: { new_owner_id: string }): Promise<void> {
    return nothing(
      this.via("projects.transfer_owner", { project_id: projectId, body }, () =>
        this.patch(`/projects/${seg(projectId)}/owner`, body),
      ),
    );
  }
  createInvitation(projectId: string, body: InvitationRequest): Promise<void> {
    return nothing(
      this.via("projects.invite", { project_id: projectId, body }, () =>
        this.post(`/projects/${seg(projectId)}/invitations`, body),
      ),
    );
  }
  getInvitations(): Promise<{ invitations: ProjectInvitation[] }> {
    return as(this.via("invitations.list", {}, () => this.get("/invitations")));
  }
  acceptInvitation(
    invitationId: string,
    body: { encrypted_project_key: Uint8Array },
  ): Promise<{ project_id: string }> {
    return as(
      this.via("invitations.accept", { invitation_id: invitationId, body }, () =>
        this.post(`/invitations/${seg(invitationId)}/accept`, body),
      ),
    );
  }
  deleteInvitation(invitationId: string): Promise<void> {
    return nothing(
      this.via("invitations.reject", { invitation_id: invitationId }, () =>
        this.del(`/invitations/${seg(invitationId)}`),
      ),
    );
  }
  removeMember(projectId: string, userId: string): Promise<void> {
    return nothing(
      this.via("projects.remove_member", { project_id: projectId, user_id: userId }, () =>
        this.del(`/projects/${seg(projectId)}/members/${seg(userId)}`),
      ),
    );
  }
  getProjectMembers(projectId: string): Promise<ProjectMembers> {
    return as(
      this.via("projects.members", { project_id: projectId }, () =>
        this.get(`/projects/${seg(projectId)}/members`),
      ),
    );
  }
  getProjectKey(projectId: string): Promise<ProjectKeyReply> {
    return as(
      this.via("projects.key", { project_id: projectId }, () => this.get(`/projects/${seg(projectId)}/keys`)),
    );
  }
  rekeyProject(projectId: string, body: RekeyRequest): Promise<void> {
    return nothing(
      this.via("projects.rekey", { project_id: projectId, body }, () =>
        this.post(`/projects/${seg(projectId)}/rekey`, body),
      ),
    );
  }
  uploadProjectKey(
    projectId: string,
    body: { encrypted_project_key: Uint8Array; key_epoch: number },
  ): Promise<void> {
    return nothing(
      this.via("projects.upload_key", { project_id: projectId, body }, () =>
        this.put(`/projects/${seg(projectId)}/keys`, body),
      ),
    );
  }

  // Attachments

  beginUpload(attachmentId: string, body: BeginUploadRequest): Promise<{ upload_url: string }> {
    return as(
      this.via("attachments.begin", { attachment_id: attachmentId, body }, () =>
        this.post(`/attachments/${seg(attachmentId)}/begin`, body),
      ),
    );
  }
  completeUpload(attachmentId: string): Promise<void> {
    return nothing(
      this.via("attachments.complete", { attachment_id: attachmentId }, () =>
        this.post(`/attachments/${seg(attachmentId)}/complete`),
      ),
    );
  }
  getAttachment(attachmentId: string): Promise<AttachmentReply> {
    return as(
      this.via("attachments.get", { attachment_id: attachmentId }, () =>
        this.get(`/attachments/${seg(attachmentId)}`),
      ),
    );
  }
  updateAttachmentMetadata(attachmentId: string, body: { encrypted_metadata: Uint8Array }): Promise<void> {
    return nothing(
      this.via("attachments.update_metadata", { attachment_id: attachmentId, body }, () =>
        this.post(`/attachments/${seg(attachmentId)}/metadata`, body),
      ),
    );
  }
  deleteAttachment(attachmentId: string): Promise<void> {
    return nothing(
      this.via("attachments.delete", { attachment_id: attachmentId }, () =>
        this.del(`/attachments/${seg(attachmentId)}`),
      ),
    );
  }

  // Not offered by this client; they throw at once rather than through a failed promise.

  deleteAllSessions(): never {
    return this.notImplemented("deleteAllSessions");
  }
  updateProfile(_profile?: unknown): never {
    return this.notImplemented("updateProfile");
  }
  getAccountUsage(): never {
    return this.notImplemented("getAccountUsage");
  }
}
