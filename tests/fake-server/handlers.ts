// The server's methods, shared by the REST routes and the WebSocket RPC: each handler takes the
// caller and one argument record ({...path parameters, ...query, body} over REST, the RPC
// parameters over the socket) and returns the reply, or undefined for "no content".
import { timingSafeEqual } from "node:crypto";
import type { WireRecord, WireValue } from "../../app/api/wire";
import {
  BYTES_LIMIT,
  type Bytes,
  type FakeState,
  type Note,
  type Project,
  type Session,
  type User,
} from "./state";

export class Fail extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

export interface Ctx {
  state: FakeState;
  session?: Session;
  user?: User;
  /** Sends a push frame to every open socket of these users. */
  notify(userIds: Iterable<string>, frame: WireRecord): void;
  /** Sends "revoked" to the sockets of these sessions and closes them. */
  revoke(sessionIds: Iterable<string>): void;
  storageOrigin: string;
}

export type Args = Record<string, WireValue>;
export type Handler = (ctx: Ctx, args: Args) => WireValue | undefined;

export interface Route {
  verb: "GET" | "POST" | "PUT" | "PATCH" | "DELETE";
  path: string;
  rpc?: string;
  /** The RPC parameters are the REST body itself. */
  paramsAreBody?: boolean;
  /** Callable without a session. */
  open?: boolean;
  handler: Handler;
}

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;

// ---- argument readers -------------------------------------------------------------------------

function record(value: WireValue, what: string): WireRecord {
  if (typeof value !== "object" || value === null || Array.isArray(value) || value instanceof Uint8Array) {
    throw new Fail(400, `${what} must be a record`);
  }
  return value;
}
function id(args: Args, key: string): string {
  const v = args[key];
  if (typeof v !== "string" || !UUID.test(v)) throw new Fail(400, `${key} must be an id`);
  return v;
}
function optId(args: Args, key: string): string | undefined {
  return args[key] === undefined || args[key] === null ? undefined : id(args, key);
}
function text(args: Args, key: string): string {
  const v = args[key];
  if (typeof v !== "string" || v === "") throw new Fail(400, `${key} must be text`);
  return v;
}
function bytes(args: Args, key: string): Bytes {
  const v = args[key];
  if (!(v instanceof Uint8Array)) throw new Fail(400, `${key} must be bytes`);
  return v;
}
function int(args: Args, key: string): number {
  const raw = args[key];
  const v = typeof raw === "string" && raw !== "" ? Number(raw) : raw;
  if (typeof v !== "number" || !Number.isInteger(v) || v < 0)
    throw new Fail(400, `${key} must be a whole number`);
  return v;
}
function body(args: Args): Args {
  return record(args.body, "body");
}
function sameBytes(a: Bytes, b: Bytes): boolean {
  return a.length === b.length && timingSafeEqual(a, b);
}

function me(ctx: Ctx): User {
  if (!ctx.user) throw new Fail(401, "unauthorized");
  return ctx.user;
}
function project(ctx: Ctx, projectId: string): Project {
  const p = ctx.state.projects.get(projectId);
  if (!p) throw new Fail(404, "project not found");
  return p;
}
function memberProject(ctx: Ctx, projectId: string): Project {
  const p = project(ctx, projectId);
  if (!p.members.has(me(ctx).user_id)) throw new Fail(403, "not a member of this project");
  return p;
}
function ownedProject(ctx: Ctx, projectId: string): Project {
  const p = memberProject(ctx, projectId);
  if (p.owner_user_id !== me(ctx).user_id) throw new Fail(403, "only the owner may do this");
  return p;
}

function noteEntry(note: Note): WireRecord {
  const entry: WireRecord = {
    note_id: note.note_id,
    encrypted_blob: note.encrypted_blob,
    server_clock: note.server_clock,
    owner_user_id: note.owner_user_id,
    created_at: note.created_at,
  };
  if (note.project_id !== undefined) entry.project_id = note.project_id;
  if (note.note_type !== "note") entry.note_type = note.note_type;
  return entry;
}

/** Records one pull entry and nudges everyone who will see it. */
function publish(ctx: Ctx, audience: Iterable<string>, entry: WireRecord): number {
  const users = [...audience];
  const clock = ctx.state.addEvent(users, entry);
  ctx.notify(users, { type: "sync", server_clock: clock });
  return clock;
}

// ---- account and sign-in ----------------------------------------------------------------------

const getSalt: Handler = (ctx, args) => {
  const email = text(args, "email").toLowerCase();
  const userId = ctx.state.usersByEmail.get(email);
  const user = userId ? ctx.state.users.get(userId) : undefined;
  if (!user) return { salt: ctx.state.decoySalt(email), memory: 65536, iterations: 3, parallelism: 4 };
  return {
    salt: user.argon2_salt,
    memory: user.argon2_memory,
    iterations: user.argon2_iterations,
    parallelism: user.argon2_parallelism,
  };
};

const register: Handler = (ctx, args) => {
  const b = body(args);
  const email = text(b, "email").toLowerCase();
  if (ctx.state.usersByEmail.has(email)) throw new Fail(409, "email already registered");
  const userId = optId(b, "user_id");
  if (userId && ctx.state.users.has(userId)) throw new Fail(409, "user id already taken");
  const registration_id = ctx.state.newId();
  ctx.state.registrations.set(registration_id, {
    registration_id,
    code: ctx.state.newCode(),
    fields: {
      email,
      auth_secret: bytes(b, "auth_secret"),
      argon2_salt: bytes(b, "argon2_salt"),
      argon2_memory: int(b, "argon2_memory"),
      argon2_iterations: int(b, "argon2_iterations"),
      argon2_parallelism: int(b, "argon2_parallelism"),
      public_key: bytes(b, "public_key"),
      encrypted_data_key: bytes(b, "encrypted_data_key"),
      encrypted_keypair_seed: bytes(b, "encrypted_keypair_seed"),
      user_id: userId,
    },
  });
  return { registration_id };
};

function openSession(ctx: Ctx, userId: string): Session {
  const now = Date.now();
  const session: Session = {
    session_id: ctx.state.newId(),
    token: ctx.state.newToken(),
    user_id: userId,
    created_at_ms: now,
    last_active_ms: now,
  };
  ctx.state.sessions.set(session.token, session);
  return session;
}

const verifyEmail: Handler = (ctx, args) => {
  const b = body(args);
  const reg = ctx.state.registrations.get(id(b, "registration_id"));
  if (!reg) throw new Fail(404, "registration not found");
  if (text(b, "code") !== reg.code) throw new Fail(400, "invalid verification code");
  const { fields } = reg;
  if (ctx.state.usersByEmail.has(fields.email)) throw new Fail(409, "email already registered");
  const user_id = fields.user_id ?? ctx.state.newId();
  if (ctx.state.users.has(user_id)) throw new Fail(409, "user id already taken");
  ctx.state.registrations.delete(reg.registration_id);
  ctx.state.users.set(user_id, { ...fields, user_id, bugReports: [] });
  ctx.state.usersByEmail.set(fields.email, user_id);
  return { user_id, session_token: openSession(ctx, user_id).token };
};

const resendCode: Handler = (ctx, args) => {
  const reg = ctx.state.registrations.get(id(body(args), "registration_id"));
  if (!reg) throw new Fail(404, "registration not found");
  reg.code = ctx.state.newCode();
  return undefined;
};

function checkSecret(user: User, secret: Bytes, status = 401): void {
  if (!sameBytes(user.auth_secret, secret)) throw new Fail(status, "invalid credentials");
}

const login: Handler = (ctx, args) => {
  const b = body(args);
  const userId = ctx.state.usersByEmail.get(text(b, "email").toLowerCase());
  const user = userId ? ctx.state.users.get(userId) : undefined;
  if (!user) throw new Fail(401, "invalid credentials");
  checkSecret(user, bytes(b, "auth_secret"));
  return {
    user_id: user.user_id,
    session_token: openSession(ctx, user.user_id).token,
    encrypted_data_key: user.encrypted_data_key,
    encrypted_keypair_seed: user.encrypted_keypair_seed,
    server_clock: ctx.state.clock,
  };
};

const profile: Handler = (ctx) => {
  const user = me(ctx);
  return { user_id: user.user_id, email: user.email, public_key: user.public_key };
};

const wsToken: Handler = (ctx) => {
  const token = ctx.state.newToken();
  ctx.state.wsTokens.set(token, ctx.session!.token);
  return { token };
};

const changePassword: Handler = (ctx, args) => {
  const user = me(ctx);
  const b = body(args);
  checkSecret(user, bytes(b, "current_auth_secret"));
  user.auth_secret = bytes(b, "new_auth_secret");
  user.argon2_salt = bytes(b, "new_argon2_salt");
  user.argon2_memory = int(b, "new_argon2_memory");
  user.argon2_iterations = int(b, "new_argon2_iterations");
  user.argon2_parallelism = int(b, "new_argon2_parallelism");
  user.encrypted_data_key = bytes(b, "new_encrypted_data_key");
  if (b.rotation === undefined || b.rotation === null) return undefined;
  const rotation = record(b.rotation, "rotation");
  user.encrypted_keypair_seed = bytes(rotation, "new_encrypted_keypair_seed");
  user.public_key = bytes(rotation, "new_public_key");
  bytes(rotation, "nonce");
  // A key rotation ends every session of the account and hands out a new one.
  const ended = [...ctx.state.sessions.values()].filter((s) => s.user_id === user.user_id);
  for (const s of ended) ctx.state.sessions.delete(s.token);
  ctx.revoke(ended.map((s) => s.session_id));
  const session = openSession(ctx, user.user_id);
  if (rotation.new_device_name_encrypted instanceof Uint8Array) {
    session.device_name_encrypted = rotation.new_device_name_encrypted;
  }
  return { session_token: session.token, server_clock: ctx.state.clock };
};

const deleteAccount: Handler = (ctx, args) => {
  const user = me(ctx);
  checkSecret(user, bytes(body(args), "auth_secret"));
  for (const p of ctx.state.projects.values()) {
    if (p.owner_user_id === user.user_id && p.members.size > 1)
      throw new Fail(409, "account still owns shared projects");
  }
  const s = ctx.state;
  for (const p of [...s.projects.values()]) {
    if (p.owner_user_id === user.user_id) s.projects.delete(p.project_id);
    else if (p.members.delete(user.user_id)) {
      p.owedRekey = true;
      publish(ctx, [...p.members.keys()], {
        type: "member_removed",
        project_id: p.project_id,
        user_id: user.user_id,
      });
    }
  }
  for (const n of s.notes.values())
    if (n.owner_user_id === user.user_id && n.project_id === undefined) n.deleted = true;
  const ended = [...s.sessions.values()].filter((x) => x.user_id === user.user_id);
  for (const x of ended) s.sessions.delete(x.token);
  ctx.revoke(ended.map((x) => x.session_id));
  s.users.delete(user.user_id);
  s.usersByEmail.delete(user.email);
  return undefined;
};

const updatePublicKey: Handler = (ctx, args) => {
  me(ctx).public_key = bytes(body(args), "public_key");
  return undefined;
};

const REPORTS_PER_HOUR = 5;
const submitBugReport: Handler = (ctx, args) => {
  const b = body(args);
  text(b, "description");
  if (ctx.user) switchedFailure(ctx, ctx.user.user_id, "failBugReports", 500);
  if (ctx.user) {
    const now = Date.now();
    ctx.user.bugReports = ctx.user.bugReports.filter((t) => now - t < 3_600_000);
    if (ctx.user.bugReports.length >= REPORTS_PER_HOUR) throw new Fail(429, "too many bug reports");
    ctx.user.bugReports.push(now);
  }
  ctx.state.bugReports.push(b);
  return undefined;
};

// ---- sessions and users -----------------------------------------------------------------------

const versionInfo: Handler = (ctx) => ({
  ...((ctx.user && ctx.state.versionFor.get(ctx.user.user_id)) ?? ctx.state.version),
});

const logout: Handler = (ctx) => {
  ctx.state.sessions.delete(ctx.session!.token);
  ctx.revoke([ctx.session!.session_id]);
  return undefined;
};

const listSessions: Handler = (ctx) => {
  const user = me(ctx);
  const sessions = [...ctx.state.sessions.values()]
    .filter((s) => s.user_id === user.user_id)
    .map((s) => {
      const out: WireRecord = {
        session_id: s.session_id,
        created_at_ms: s.created_at_ms,
        last_active_ms: s.last_active_ms,
        current: s.token === ctx.session!.token,
      };
      if (s.device_name_encrypted) out.device_name_encrypted = s.device_name_encrypted;
      if (s.last_ip) out.last_ip = s.last_ip;
      if (s.client_version) out.client_version = s.client_version;
      return out;
    });
  return { sessions };
};

const revokeSession: Handler = (ctx, args) => {
  const sessionId = id(args, "session_id");
  const target = [...ctx.state.sessions.values()].find(
    (s) => s.session_id === sessionId && s.user_id === me(ctx).user_id,
  );
  if (!target) throw new Fail(404, "session not found");
  ctx.state.sessions.delete(target.token);
  ctx.revoke([target.session_id]);
  return undefined;
};

const revokeOthers: Handler = (ctx) => {
  const others = [...ctx.state.sessions.values()].filter(
    (s) => s.user_id === me(ctx).user_id && s.token !== ctx.session!.token,
  );
  for (const s of others) ctx.state.sessions.delete(s.token);
  ctx.revoke(others.map((s) => s.session_id));
  return undefined;
};

const setDeviceName: Handler = (ctx, args) => {
  ctx.session!.device_name_encrypted = bytes(body(args), "device_name_encrypted");
  return undefined;
};

const lookupUser: Handler = (ctx, args) => {
  me(ctx);
  const userId = ctx.state.usersByEmail.get(text(args, "email").toLowerCase());
  const user = userId ? ctx.state.users.get(userId) : undefined;
  if (!user) throw new Fail(404, "user not found");
  return { user_id: user.user_id, email: user.email, public_key: user.public_key };
};

const nudge: Handler = (ctx, args) => {
  const target = id(args, "user_id");
  if (!ctx.state.users.has(target)) throw new Fail(404, "user not found");
  ctx.notify([target], { type: "verification_requested", requester_email: me(ctx).email });
  return undefined;
};

// ---- sync and notes ---------------------------------------------------------------------------

const push: Handler = (ctx, args) => {
  const user = me(ctx);
  if (ctx.state.switches.get(user.user_id)?.push === "refuse") throw new Fail(503, "switched failure");
  const updates = body(args).updates;
  if (!Array.isArray(updates)) throw new Fail(400, "updates must be a list");
  const results = updates.map((raw): WireRecord => {
    const u = record(raw, "update");
    const noteId = id(u, "note_id");
    const fail = (code: string, message: string): WireRecord => ({
      note_id: noteId,
      error: { code, message },
    });
    const projectId = optId(u, "project_id");
    const blob = bytes(u, "encrypted_blob");
    const existing = ctx.state.notes.get(noteId);
    if (existing?.deleted) return fail("note_deleted", "the note was deleted");
    if (projectId === undefined) {
      if (id(u, "owner_user_id") !== user.user_id)
        return fail("forbidden", "a personal note belongs to its pusher");
    } else {
      if (!ctx.state.projects.has(projectId)) return fail("not_found", "project not found");
      if (!ctx.state.isMember(projectId, user.user_id))
        return fail("forbidden", "not a member of this project");
    }
    if (existing) {
      if (!ctx.state.canSeeNote(existing, user.user_id))
        return fail("forbidden", "not allowed to change this note");
      const seen = u.last_seen_clock;
      if (seen !== existing.server_clock) {
        return fail("conflict", `stale last_seen_clock: server has ${existing.server_clock}`);
      }
    }
    const note: Note = existing ?? {
      note_id: noteId,
      owner_user_id: user.user_id,
      note_type: "note",
      encrypted_blob: blob,
      created_at: typeof u.created_at === "number" ? u.created_at : Date.now(),
      server_clock: 0,
      deleted: false,
    };
    const previousAudience = existing ? ctx.state.noteAudience(existing) : [];
    note.encrypted_blob = blob;
    note.project_id = projectId;
    note.note_type = typeof u.type === "string" ? u.type : "note";
    ctx.state.notes.set(noteId, note);
    const audience = new Set([...previousAudience, ...ctx.state.noteAudience(note)]);
    note.server_clock = ctx.state.clock + 1;
    publish(ctx, audience, { type: "crdt_update", ...noteEntry(note) });
    return { status: "ok", note_id: noteId, server_clock: note.server_clock };
  });
  return { results };
};

const PAGE_DEFAULT = 100;
const PAGE_MAX = 1000;

const pull: Handler = (ctx, args) => {
  const user = me(ctx);
  const scripted = ctx.state.pullScripts.get(user.user_id)?.shift();
  if (scripted) {
    if (typeof scripted.fail_status === "number") throw new Fail(scripted.fail_status, "scripted failure");
    return scripted as WireRecord;
  }
  const since = int(args, "since");
  const limit = args.limit === undefined ? PAGE_DEFAULT : Math.min(Math.max(int(args, "limit"), 1), PAGE_MAX);
  const visible = ctx.state.events.filter((e) => e.clock > since && e.audience.has(user.user_id));
  const page = visible.slice(0, limit);
  const has_more = visible.length > limit;
  const reply: WireRecord = {
    entries: page.map((e) => e.entry as WireRecord),
    server_clock: has_more ? page[page.length - 1]!.clock : Math.max(ctx.state.clock, since),
    has_more,
    bytes_used: ctx.state.bytesUsed(user.user_id),
    bytes_limit: BYTES_LIMIT,
  };
  const grants: WireRecord[] = [];
  const owed: string[] = [];
  for (const p of ctx.state.projects.values()) {
    const g = p.grants.get(user.user_id);
    if (g) grants.push({ ...g });
    if (p.owedRekey && p.owner_user_id === user.user_id) owed.push(p.project_id);
  }
  if (grants.length > 0) reply.grants = grants;
  if (owed.length > 0) reply.owed_rekeys = owed;
  return reply;
};

const manifest: Handler = (ctx, args) => {
  const user = me(ctx);
  switchedFailure(ctx, user.user_id, "failManifest");
  const projectId = optId(args, "project_id");
  if (projectId !== undefined) memberProject(ctx, projectId);
  const notes = [...ctx.state.notes.values()]
    .filter((n) => !n.deleted && ctx.state.canSeeNote(n, user.user_id))
    .filter((n) => (projectId === undefined ? true : n.project_id === projectId))
    .map((n) => ({ note_id: n.note_id, server_clock: n.server_clock }));
  const project_ids = [...ctx.state.projects.values()]
    .filter((p) => p.members.has(user.user_id))
    .map((p) => p.project_id);
  return { notes, project_ids };
};

/** Uses up one of the failures a test switched on for the account's next calls of this kind. */
function switchedFailure(
  ctx: Ctx,
  userId: string,
  kind: "failManifest" | "failHydrate" | "failBugReports",
  status = 503,
): void {
  const switches = ctx.state.switches.get(userId);
  const left = switches?.[kind] ?? 0;
  if (!switches || left === 0) return;
  if (left === 1) delete switches[kind];
  else switches[kind] = left - 1;
  throw new Fail(status, "switched failure");
}

const hydrate: Handler = (ctx, args) => {
  const user = me(ctx);
  switchedFailure(ctx, user.user_id, "failHydrate");
  const ids = body(args).note_ids;
  if (!Array.isArray(ids) || ids.length > 100)
    throw new Fail(400, "note_ids must be a list of at most 100 ids");
  const entries: WireRecord[] = [];
  for (const raw of ids) {
    const note = typeof raw === "string" ? ctx.state.notes.get(raw) : undefined;
    if (note && !note.deleted && ctx.state.canSeeNote(note, user.user_id)) {
      // A device that hydrates a note has not seen the versions that announced its attachments.
      const entry = noteEntry(note);
      const attachments = [...ctx.state.attachments.values()]
        .filter((a) => a.note_id === note.note_id && a.complete)
        .map((a) => a.attachment_id);
      if (attachments.length > 0) entry.attachments_added = attachments;
      entries.push(entry);
    }
  }
  return { entries };
};

const deleteNote: Handler = (ctx, args) => {
  const user = me(ctx);
  const note = ctx.state.notes.get(id(args, "note_id"));
  if (!note || note.deleted || !ctx.state.canSeeNote(note, user.user_id))
    throw new Fail(404, "note not found");
  note.deleted = true;
  note.server_clock = ctx.state.clock + 1;
  publish(ctx, ctx.state.noteAudience(note), { type: "note_deleted", note_id: note.note_id });
  return undefined;
};

// ---- projects and invitations -----------------------------------------------------------------

const createProject: Handler = (ctx, args) => {
  const user = me(ctx);
  const b = body(args);
  const projectId = id(b, "project_id");
  if (ctx.state.projects.has(projectId)) throw new Fail(409, "project already exists");
  ctx.state.projects.set(projectId, {
    project_id: projectId,
    owner_user_id: user.user_id,
    meta_note_id: id(b, "meta_note_id"),
    encrypted_metadata: bytes(b, "encrypted_metadata"),
    epoch: 0,
    members: new Map([
      [user.user_id, { encrypted_project_key: bytes(b, "encrypted_project_key"), key_epoch: 0 }],
    ]),
    grants: new Map(),
    owedRekey: false,
  });
  // The metadata note comes into being with the project, at clock 0 as its creator records it;
  // members who join later get it through the manifest and hydrate.
  const metaNoteId = id(b, "meta_note_id");
  if (!ctx.state.notes.has(metaNoteId)) {
    ctx.state.notes.set(metaNoteId, {
      note_id: metaNoteId,
      owner_user_id: user.user_id,
      project_id: projectId,
      note_type: "project_meta",
      encrypted_blob: bytes(b, "encrypted_metadata"),
      created_at: Date.now(),
      server_clock: 0,
      deleted: false,
    });
  }
  // The creator is the first member: its other devices learn of the project as of any membership.
  publish(ctx, [user.user_id], { type: "member_added", project_id: projectId, user_id: user.user_id });
  return undefined;
};

const transferOwner: Handler = (ctx, args) => {
  const p = ownedProject(ctx, id(args, "project_id"));
  const newOwner = id(body(args), "new_owner_id");
  if (!p.members.has(newOwner)) throw new Fail(400, "the new owner must be a member");
  if (ctx.state.bytesUsed(newOwner) >= BYTES_LIMIT) throw new Fail(429, "the new owner's storage is full");
  p.owner_user_id = newOwner;
  publish(ctx, p.members.keys(), { type: "project_metadata_updated", project_id: p.project_id });
  return undefined;
};

const invite: Handler = (ctx, args) => {
  const user = me(ctx);
  const p = ownedProject(ctx, id(args, "project_id"));
  const b = body(args);
  const invitee = id(b, "user_id");
  if (!ctx.state.users.has(invitee)) throw new Fail(404, "user not found");
  if (p.members.has(invitee)) throw new Fail(409, "already a member");
  for (const inv of ctx.state.invitations.values()) {
    if (inv.project_id === p.project_id && inv.invitee_user_id === invitee)
      throw new Fail(409, "already invited");
  }
  const invitation_id = ctx.state.newId();
  ctx.state.invitations.set(invitation_id, {
    invitation_id,
    project_id: p.project_id,
    invited_by: user.user_id,
    invitee_user_id: invitee,
    encrypted_project_key: bytes(b, "encrypted_project_key"),
    encrypted_preview: bytes(b, "encrypted_preview"),
    signature: bytes(b, "signature"),
    created_at: Date.now(),
    key_epoch: p.epoch,
  });
  publish(ctx, [invitee], { type: "project_invited" });
  return undefined;
};

const listInvitations: Handler = (ctx) => {
  const user = me(ctx);
  const invitations = [...ctx.state.invitations.values()]
    .filter((inv) => inv.invitee_user_id === user.user_id)
    .map((inv) => {
      const inviter = ctx.state.users.get(inv.invited_by);
      return {
        invitation_id: inv.invitation_id,
        project_id: inv.project_id,
        invited_by: inv.invited_by,
        invited_by_email: inviter?.email ?? "",
        invited_by_public_key: inviter?.public_key ?? new Uint8Array(0),
        encrypted_preview: inv.encrypted_preview,
        encrypted_project_key: inv.encrypted_project_key,
        signature: inv.signature,
        created_at: inv.created_at,
      };
    });
  return { invitations };
};

const acceptInvitation: Handler = (ctx, args) => {
  const user = me(ctx);
  const inv = ctx.state.invitations.get(id(args, "invitation_id"));
  if (!inv || inv.invitee_user_id !== user.user_id) throw new Fail(404, "invitation not found");
  const p = project(ctx, inv.project_id);
  const key = bytes(body(args), "encrypted_project_key");
  ctx.state.invitations.delete(inv.invitation_id);
  // A grant made while the invitation was pending carries a newer key set than the invitation.
  const grant = p.grants.get(user.user_id);
  p.members.set(user.user_id, { encrypted_project_key: key, key_epoch: inv.key_epoch });
  if (grant && grant.key_epoch <= inv.key_epoch) p.grants.delete(user.user_id);
  publish(ctx, p.members.keys(), { type: "member_added", project_id: p.project_id, user_id: user.user_id });
  return { project_id: p.project_id };
};

const deleteInvitation: Handler = (ctx, args) => {
  const user = me(ctx);
  const inv = ctx.state.invitations.get(id(args, "invitation_id"));
  const owner = inv ? ctx.state.projects.get(inv.project_id)?.owner_user_id : undefined;
  if (!inv || (inv.invitee_user_id !== user.user_id && owner !== user.user_id)) {
    throw new Fail(404, "invitation not found");
  }
  ctx.state.invitations.delete(inv.invitation_id);
  ctx.state.projects.get(inv.project_id)?.grants.delete(inv.invitee_user_id);
  if (inv.invitee_user_id !== user.user_id)
    publish(ctx, [inv.invitee_user_id], { type: "invitation_cancelled" });
  return undefined;
};

const removeMember: Handler = (ctx, args) => {
  const user = me(ctx);
  const p = memberProject(ctx, id(args, "project_id"));
  const target = id(args, "user_id");
  if (target !== user.user_id && p.owner_user_id !== user.user_id)
    throw new Fail(403, "only the owner may remove members");
  if (!p.members.has(target)) throw new Fail(404, "not a member");
  if (target === p.owner_user_id) throw new Fail(400, "the owner cannot leave the project");
  p.members.delete(target);
  p.grants.delete(target);
  p.owedRekey = true;
  publish(ctx, [...p.members.keys(), target], {
    type: "member_removed",
    project_id: p.project_id,
    user_id: target,
  });
  return undefined;
};

const members: Handler = (ctx, args) => {
  const p = memberProject(ctx, id(args, "project_id"));
  const inviterEmail = (userId: string) => ctx.state.users.get(userId)?.email ?? "";
  return {
    members: [...p.members.keys()].map((userId) => ({
      user_id: userId,
      email: inviterEmail(userId),
      is_owner: userId === p.owner_user_id,
    })),
    invitations: [...ctx.state.invitations.values()]
      .filter((inv) => inv.project_id === p.project_id)
      .map((inv) => ({
        invitation_id: inv.invitation_id,
        invitee_user_id: inv.invitee_user_id,
        invitee_email: inviterEmail(inv.invitee_user_id),
        invited_by_email: inviterEmail(inv.invited_by),
      })),
  };
};

const projectKey: Handler = (ctx, args) => {
  const p = memberProject(ctx, id(args, "project_id"));
  const key = p.members.get(me(ctx).user_id)!;
  return { encrypted_project_key: key.encrypted_project_key, meta_note_id: p.meta_note_id };
};

const rekey: Handler = (ctx, args) => {
  const user = me(ctx);
  const p = ownedProject(ctx, id(args, "project_id"));
  const b = body(args);
  const base = int(b, "expected_base_epoch");
  if (base !== p.epoch) throw new Fail(409, `the project's key is at epoch ${p.epoch}`);
  const epoch = base + 1;
  const ownerBlob = bytes(b, "owner_key_blob");
  if (!Array.isArray(b.grants)) throw new Fail(400, "grants must be a list");
  const pendingInvitees = new Set(
    [...ctx.state.invitations.values()]
      .filter((i) => i.project_id === p.project_id)
      .map((i) => i.invitee_user_id),
  );
  const grants = b.grants.map((raw) => {
    const g = record(raw, "grant");
    const recipient = id(g, "recipient_user_id");
    if (!p.members.has(recipient) && !pendingInvitees.has(recipient)) {
      throw new Fail(400, "a grant's recipient is neither a member nor invited");
    }
    if (int(g, "key_epoch") !== epoch) throw new Fail(400, `grants must carry key_epoch ${epoch}`);
    return {
      recipient_user_id: recipient,
      key_epoch: epoch,
      version: int(g, "version"),
      ecies_blob: bytes(g, "ecies_blob"),
      signature: bytes(g, "signature"),
      project_id: p.project_id,
      created_by: user.user_id,
    };
  });
  p.epoch = epoch;
  p.members.set(user.user_id, { encrypted_project_key: ownerBlob, key_epoch: epoch });
  for (const g of grants) p.grants.set(g.recipient_user_id, g);
  p.owedRekey = false;
  publish(ctx, p.members.keys(), { type: "rekey", project_id: p.project_id });
  return undefined;
};

const uploadKey: Handler = (ctx, args) => {
  const user = me(ctx);
  const p = memberProject(ctx, id(args, "project_id"));
  const b = body(args);
  const epoch = int(b, "key_epoch");
  if (epoch > p.epoch) throw new Fail(400, `the project's key is only at epoch ${p.epoch}`);
  p.members.set(user.user_id, { encrypted_project_key: bytes(b, "encrypted_project_key"), key_epoch: epoch });
  const grant = p.grants.get(user.user_id);
  if (grant && grant.key_epoch <= epoch) p.grants.delete(user.user_id);
  return undefined;
};

// ---- attachments ------------------------------------------------------------------------------

function visibleNote(ctx: Ctx, noteId: string): Note {
  const note = ctx.state.notes.get(noteId);
  if (!note || note.deleted || !ctx.state.canSeeNote(note, me(ctx).user_id))
    throw new Fail(404, "note not found");
  return note;
}

function attachmentOf(ctx: Ctx, args: Args) {
  const att = ctx.state.attachments.get(id(args, "attachment_id"));
  if (!att) throw new Fail(404, "attachment not found");
  const note = ctx.state.notes.get(att.note_id);
  if (!note || note.deleted || !ctx.state.canSeeNote(note, me(ctx).user_id))
    throw new Fail(404, "attachment not found");
  return att;
}

const beginUpload: Handler = (ctx, args) => {
  const user = me(ctx);
  const attachmentId = id(args, "attachment_id");
  const b = body(args);
  const existing = ctx.state.attachments.get(attachmentId);
  if (existing?.complete) throw new Fail(409, "attachment already exists");
  const note = visibleNote(ctx, id(b, "note_id"));
  const size = int(b, "encrypted_size");
  if (ctx.state.bytesUsed(user.user_id) + size > BYTES_LIMIT) throw new Fail(429, "storage quota exceeded");
  const att = {
    attachment_id: attachmentId,
    note_id: note.note_id,
    uploader: user.user_id,
    encrypted_size: size,
    encrypted_metadata: bytes(b, "encrypted_metadata"),
    complete: false,
    uploadSig: ctx.state.newToken(),
    downloadSig: ctx.state.newToken(),
  };
  ctx.state.attachments.set(attachmentId, att);
  return { upload_url: `${ctx.storageOrigin}/blobs/${attachmentId}?op=put&sig=${att.uploadSig}` };
};

const completeUpload: Handler = (ctx, args) => {
  const att = attachmentOf(ctx, args);
  if (!att.bytes) throw new Fail(409, "nothing was uploaded");
  att.complete = true;
  recordAttachmentChange(ctx, att.note_id, { attachments_added: [att.attachment_id] });
  return undefined;
};

const getAttachment: Handler = (ctx, args) => {
  const att = attachmentOf(ctx, args);
  if (!att.complete) throw new Fail(404, "attachment not found");
  return {
    url: `${ctx.storageOrigin}/blobs/${att.attachment_id}?op=get&sig=${att.downloadSig}`,
    encrypted_metadata: att.encrypted_metadata,
  };
};

const updateAttachmentMetadata: Handler = (ctx, args) => {
  attachmentOf(ctx, args).encrypted_metadata = bytes(body(args), "encrypted_metadata");
  return undefined;
};

const deleteAttachment: Handler = (ctx, args) => {
  const att = attachmentOf(ctx, args);
  ctx.state.attachments.delete(att.attachment_id);
  recordAttachmentChange(ctx, att.note_id, { attachments_removed: [att.attachment_id] });
  return undefined;
};

/** A note version whose only news is its attachment list: a new clock, the same blob. */
function recordAttachmentChange(ctx: Ctx, noteId: string, change: WireRecord): void {
  const note = ctx.state.notes.get(noteId);
  if (!note) return;
  note.server_clock = ctx.state.clock + 1;
  publish(ctx, ctx.state.noteAudience(note), { type: "crdt_update", ...noteEntry(note), ...change });
}

const registerDevice: Handler = () => undefined;

// ---- the table ---------------------------------------------------------------------------------

export const routes: Route[] = [
  { verb: "GET", path: "/auth/salt", open: true, handler: getSalt },
  { verb: "POST", path: "/auth/register", open: true, handler: register },
  { verb: "POST", path: "/auth/verify-email", open: true, handler: verifyEmail },
  { verb: "POST", path: "/auth/resend-code", open: true, handler: resendCode },
  { verb: "POST", path: "/auth/login", open: true, handler: login },
  { verb: "GET", path: "/auth/profile", rpc: "profile.get", handler: profile },
  { verb: "POST", path: "/auth/ws-token", handler: wsToken },
  { verb: "PATCH", path: "/auth/password", handler: changePassword },
  { verb: "DELETE", path: "/auth/account", handler: deleteAccount },
  { verb: "PUT", path: "/auth/public-key", handler: updatePublicKey },
  { verb: "POST", path: "/bug-reports", open: true, handler: submitBugReport },
  { verb: "POST", path: "/devices", handler: registerDevice },
  { verb: "GET", path: "/version", rpc: "version.get", open: true, handler: versionInfo },
  { verb: "DELETE", path: "/auth/session", rpc: "session.logout", handler: logout },
  { verb: "GET", path: "/auth/sessions", rpc: "sessions.list", handler: listSessions },
  { verb: "DELETE", path: "/auth/sessions", rpc: "sessions.revoke_others", handler: revokeOthers },
  {
    verb: "PUT",
    path: "/auth/sessions/current/device-name",
    rpc: "sessions.set_device_name",
    paramsAreBody: true,
    handler: setDeviceName,
  },
  { verb: "DELETE", path: "/auth/sessions/:session_id", rpc: "sessions.revoke", handler: revokeSession },
  { verb: "GET", path: "/users", rpc: "users.lookup", handler: lookupUser },
  {
    verb: "POST",
    path: "/users/:user_id/verification-nudge",
    rpc: "users.verification_nudge",
    handler: nudge,
  },
  { verb: "POST", path: "/sync/push", rpc: "sync.push", paramsAreBody: true, handler: push },
  { verb: "GET", path: "/sync/pull", rpc: "sync.pull", handler: pull },
  { verb: "GET", path: "/sync/manifest", rpc: "sync.manifest", handler: manifest },
  { verb: "POST", path: "/sync/hydrate", rpc: "sync.hydrate", paramsAreBody: true, handler: hydrate },
  { verb: "DELETE", path: "/notes/:note_id", rpc: "notes.delete", handler: deleteNote },
  { verb: "POST", path: "/projects", rpc: "projects.create", paramsAreBody: true, handler: createProject },
  {
    verb: "PATCH",
    path: "/projects/:project_id/owner",
    rpc: "projects.transfer_owner",
    handler: transferOwner,
  },
  { verb: "POST", path: "/projects/:project_id/invitations", rpc: "projects.invite", handler: invite },
  { verb: "GET", path: "/invitations", rpc: "invitations.list", handler: listInvitations },
  {
    verb: "POST",
    path: "/invitations/:invitation_id/accept",
    rpc: "invitations.accept",
    handler: acceptInvitation,
  },
  {
    verb: "DELETE",
    path: "/invitations/:invitation_id",
    rpc: "invitations.reject",
    handler: deleteInvitation,
  },
  {
    verb: "DELETE",
    path: "/projects/:project_id/members/:user_id",
    rpc: "projects.remove_member",
    handler: removeMember,
  },
  { verb: "GET", path: "/projects/:project_id/members", rpc: "projects.members", handler: members },
  { verb: "GET", path: "/projects/:project_id/keys", rpc: "projects.key", handler: projectKey },
  { verb: "POST", path: "/projects/:project_id/rekey", rpc: "projects.rekey", handler: rekey },
  { verb: "PUT", path: "/projects/:project_id/keys", rpc: "projects.upload_key", handler: uploadKey },
  { verb: "POST", path: "/attachments/:attachment_id/begin", rpc: "attachments.begin", handler: beginUpload },
  {
    verb: "POST",
    path: "/attachments/:attachment_id/complete",
    rpc: "attachments.complete",
    handler: completeUpload,
  },
  { verb: "GET", path: "/attachments/:attachment_id", rpc: "attachments.get", handler: getAttachment },
  {
    verb: "POST",
    path: "/attachments/:attachment_id/metadata",
    rpc: "attachments.update_metadata",
    handler: updateAttachmentMetadata,
  },
  {
    verb: "DELETE",
    path: "/attachments/:attachment_id",
    rpc: "attachments.delete",
    handler: deleteAttachment,
  },
];

export const statusCode: Record<number, string> = {
  400: "bad_request",
  401: "unauthorized",
  403: "forbidden",
  404: "not_found",
  409: "conflict",
  429: "quota_exceeded",
  500: "internal",
};
