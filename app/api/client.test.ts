import { Decoder } from "cbor-x";
import { describe, expect, it } from "vitest";
import { cbor, recordingFetch } from "../../tests/unit/api/recording-fetch";
import { ApiClient } from "./client";
import { createWsRpc, type WsRpc } from "./rpc";
import { decodeWire, encodeWire, type WireRecord, type WireValue } from "./wire";

const BASE = "https://api.example.test";
const U1 = "0190d4c3-a2b1-7e3f-8c6d-5e4f3a2b1c0d";
const U2 = "0190d4c3-a2b1-7e3f-8c6d-5e4f3a2b1c0e";
const B = (n: number) => new Uint8Array(n).fill(n);

const register = {
  email: "a@b.c",
  auth_secret: B(32),
  argon2_salt: B(16),
  argon2_memory: 65536,
  argon2_iterations: 3,
  argon2_parallelism: 4,
  public_key: B(5),
  encrypted_data_key: B(6),
  encrypted_keypair_seed: B(7),
};
const pushBody = {
  updates: [
    {
      note_id: U1,
      encrypted_blob: B(3),
      owner_user_id: U2,
      project_id: undefined,
      type: undefined,
      created_at: 1734300000123,
      last_seen_clock: undefined,
    },
  ],
};
const invitation = { user_id: U2, encrypted_project_key: B(4), encrypted_preview: B(5), signature: B(6) };
const project = { project_id: U1, meta_note_id: U2, encrypted_project_key: B(2), encrypted_metadata: B(3) };
const rekey = {
  expected_base_epoch: 2,
  owner_key_blob: B(4),
  grants: [{ recipient_user_id: U2, key_epoch: 3, version: 1, ecies_blob: B(5), signature: B(6) }],
};
const begin = { note_id: U2, encrypted_size: 1234, encrypted_metadata: B(8) };
const report = {
  description: "d",
  app_version: "1.0.5",
  platform: "windows",
  os_version: "10",
  device: "pc",
  log: null,
  screenshots: [B(2)],
};

type Call = (c: ApiClient) => Promise<unknown>;
// name, call, REST verb, REST path under /v1, REST body (undefined: none), RPC [method, params] or null
const table: [string, Call, string, string, WireValue, [string, WireRecord] | null][] = [
  ["getSalt", (c) => c.getSalt("a+b@c"), "GET", "/auth/salt?email=a%2Bb%40c", undefined, null],
  ["register", (c) => c.register(register), "POST", "/auth/register", register, null],
  [
    "verifyEmail",
    (c) => c.verifyEmail({ registration_id: U1, code: "123456" }),
    "POST",
    "/auth/verify-email",
    { registration_id: U1, code: "123456" },
    null,
  ],
  [
    "resendCode",
    (c) => c.resendCode({ registration_id: U1 }),
    "POST",
    "/auth/resend-code",
    { registration_id: U1 },
    null,
  ],
  [
    "login",
    (c) => c.login({ email: "a@b.c", auth_secret: B(32) }),
    "POST",
    "/auth/login",
    { email: "a@b.c", auth_secret: B(32) },
    null,
  ],
  ["getWsToken", (c) => c.getWsToken(), "POST", "/auth/ws-token", undefined, null],
  [
    "changePassword",
    (c) =>
      c.changePassword({
        current_auth_secret: B(1),
        new_auth_secret: B(2),
        new_argon2_salt: B(3),
        new_argon2_memory: 1,
        new_argon2_iterations: 2,
        new_argon2_parallelism: 3,
        new_encrypted_data_key: B(4),
      }),
    "PATCH",
    "/auth/password",
    {
      current_auth_secret: B(1),
      new_auth_secret: B(2),
      new_argon2_salt: B(3),
      new_argon2_memory: 1,
      new_argon2_iterations: 2,
      new_argon2_parallelism: 3,
      new_encrypted_data_key: B(4),
    },
    null,
  ],
  [
    "deleteAccount",
    (c) => c.deleteAccount({ auth_secret: B(32) }),
    "DELETE",
    "/auth/account",
    { auth_secret: B(32) },
    null,
  ],
  ["updatePublicKey", (c) => c.updatePublicKey(B(9)), "PUT", "/auth/public-key", { public_key: B(9) }, null],
  ["submitBugReport", (c) => c.submitBugReport(report), "POST", "/bug-reports", report, null],
  ["registerDevice", (c) => c.registerDevice({ any: "thing" }), "POST", "/devices", { any: "thing" }, null],
  ["getProfile", (c) => c.getProfile(), "GET", "/auth/profile", undefined, ["profile.get", {}]],
  ["getVersionInfo", (c) => c.getVersionInfo(), "GET", "/version", undefined, ["version.get", {}]],
  ["logout", (c) => c.logout(), "DELETE", "/auth/session", undefined, ["session.logout", {}]],
  ["listSessions", (c) => c.listSessions(), "GET", "/auth/sessions", undefined, ["sessions.list", {}]],
  [
    "revokeSession",
    (c) => c.revokeSession(U1),
    "DELETE",
    `/auth/sessions/${U1}`,
    undefined,
    ["sessions.revoke", { session_id: U1 }],
  ],
  [
    "revokeOtherSessions",
    (c) => c.revokeOtherSessions(),
    "DELETE",
    "/auth/sessions",
    undefined,
    ["sessions.revoke_others", {}],
  ],
  [
    "setSessionDeviceName",
    (c) => c.setSessionDeviceName(B(4)),
    "PUT",
    "/auth/sessions/current/device-name",
    { device_name_encrypted: B(4) },
    ["sessions.set_device_name", { device_name_encrypted: B(4) }],
  ],
  [
    "lookupUser",
    (c) => c.lookupUser("x+y@z"),
    "GET",
    "/users?email=x%2By%40z",
    undefined,
    ["users.lookup", { email: "x+y@z" }],
  ],
  [
    "sendVerificationNudge",
    (c) => c.sendVerificationNudge(U2),
    "POST",
    `/users/${U2}/verification-nudge`,
    undefined,
    ["users.verification_nudge", { user_id: U2 }],
  ],
  ["push", (c) => c.push(pushBody), "POST", "/sync/push", pushBody, ["sync.push", pushBody]],
  [
    "pull since 0",
    (c) => c.pull({ since: 0 }),
    "GET",
    "/sync/pull?since=0",
    undefined,
    ["sync.pull", { since: 0 }],
  ],
  [
    "pull with limit",
    (c) => c.pull({ since: 5, limit: 50 }),
    "GET",
    "/sync/pull?since=5&limit=50",
    undefined,
    ["sync.pull", { since: 5, limit: 50 }],
  ],
  ["getManifest", (c) => c.getManifest(), "GET", "/sync/manifest", undefined, ["sync.manifest", {}]],
  [
    "getManifest of a project",
    (c) => c.getManifest(U1),
    "GET",
    `/sync/manifest?project_id=${U1}`,
    undefined,
    ["sync.manifest", { project_id: U1 }],
  ],
  [
    "hydrate",
    (c) => c.hydrate({ note_ids: [U1, U2] }),
    "POST",
    "/sync/hydrate",
    { note_ids: [U1, U2] },
    ["sync.hydrate", { note_ids: [U1, U2] }],
  ],
  [
    "deleteNote",
    (c) => c.deleteNote(U1),
    "DELETE",
    `/notes/${U1}`,
    undefined,
    ["notes.delete", { note_id: U1 }],
  ],
  [
    "createProject",
    (c) => c.createProject(project),
    "POST",
    "/projects",
    project,
    ["projects.create", project],
  ],
  [
    "transferProjectOwner",
    (c) => c.transferProjectOwner(U1, { new_owner_id: U2 }),
    "PATCH",
    `/projects/${U1}/owner`,
    { new_owner_id: U2 },
    ["projects.transfer_owner", { project_id: U1, body: { new_owner_id: U2 } }],
  ],
  [
    "createInvitation",
    (c) => c.createInvitation(U1, invitation),
    "POST",
    `/projects/${U1}/invitations`,
    invitation,
    ["projects.invite", { project_id: U1, body: invitation }],
  ],
  ["getInvitations", (c) => c.getInvitations(), "GET", "/invitations", undefined, ["invitations.list", {}]],
  [
    "acceptInvitation",
    (c) => c.acceptInvitation(U1, { encrypted_project_key: B(3) }),
    "POST",
    `/invitations/${U1}/accept`,
    { encrypted_project_key: B(3) },
    ["invitations.accept", { invitation_id: U1, body: { encrypted_project_key: B(3) } }],
  ],
  [
    "deleteInvitation",
    (c) => c.deleteInvitation(U1),
    "DELETE",
    `/invitations/${U1}`,
    undefined,
    ["invitations.reject", { invitation_id: U1 }],
  ],
  [
    "removeMember",
    (c) => c.removeMember(U1, U2),
    "DELETE",
    `/projects/${U1}/members/${U2}`,
    undefined,
    ["projects.remove_member", { project_id: U1, user_id: U2 }],
  ],
  [
    "getProjectMembers",
    (c) => c.getProjectMembers(U1),
    "GET",
    `/projects/${U1}/members`,
    undefined,
    ["projects.members", { project_id: U1 }],
  ],
  [
    "getProjectKey",
    (c) => c.getProjectKey(U1),
    "GET",
    `/projects/${U1}/keys`,
    undefined,
    ["projects.key", { project_id: U1 }],
  ],
  [
    "rekeyProject",
    (c) => c.rekeyProject(U1, rekey),
    "POST",
    `/projects/${U1}/rekey`,
    rekey,
    ["projects.rekey", { project_id: U1, body: rekey }],
  ],
  [
    "uploadProjectKey",
    (c) => c.uploadProjectKey(U1, { encrypted_project_key: B(2), key_epoch: 4 }),
    "PUT",
    `/projects/${U1}/keys`,
    { encrypted_project_key: B(2), key_epoch: 4 },
    ["projects.upload_key", { project_id: U1, body: { encrypted_project_key: B(2), key_epoch: 4 } }],
  ],
  [
    "beginUpload",
    (c) => c.beginUpload(U1, begin),
    "POST",
    `/attachments/${U1}/begin`,
    begin,
    ["attachments.begin", { attachment_id: U1, body: begin }],
  ],
  [
    "completeUpload",
    (c) => c.completeUpload(U1),
    "POST",
    `/attachments/${U1}/complete`,
    undefined,
    ["attachments.complete", { attachment_id: U1 }],
  ],
  [
    "getAttachment",
    (c) => c.getAttachment(U1),
    "GET",
    `/attachments/${U1}`,
    undefined,
    ["attachments.get", { attachment_id: U1 }],
  ],
  [
    "updateAttachmentMetadata",
    (c) => c.updateAttachmentMetadata(U1, { encrypted_metadata: B(5) }),
    "POST",
    `/attachments/${U1}/metadata`,
    { encrypted_metadata: B(5) },
    ["attachments.update_metadata", { attachment_id: U1, body: { encrypted_metadata: B(5) } }],
  ],
  [
    "deleteAttachment",
    (c) => c.deleteAttachment(U1),
    "DELETE",
    `/attachments/${U1}`,
    undefined,
    ["attachments.delete", { attachment_id: U1 }],
  ],
];

function recordingRpc() {
  const calls: [string, WireRecord | null | undefined][] = [];
  const ws: WsRpc = {
    call: async (method, params) => {
      calls.push([method, params]);
      return { from: "rpc" };
    },
    handleFrame: () => false,
    rejectAll: () => {},
  };
  return { ws, calls };
}

describe("method table", () => {
  it.each(table)("%s over REST", async (_name, call, verb, path, body) => {
    const rec = recordingFetch(() => cbor({ from: "rest" }));
    const client = new ApiClient(BASE, { fetch: rec.fetch, appVersion: "1.0.5", platform: "desktop" });
    client.setWsTransport(null);
    await call(client);
    expect(rec.sent).toHaveLength(1);
    const sent = rec.sent[0]!;
    expect([sent.method, sent.url]).toEqual([verb, `${BASE}/v1${path}`]);
    expect(sent.headers["Content-Type"]).toBe("application/cbor");
    if (body === undefined) expect(sent.body).toBeUndefined();
    else expect(decodeWire(sent.body!)).toEqual(decodeWire(encodeWire(body)));
  });

  it.each(table)("%s with a socket attached", async (_name, call, verb, path, _body, rpc) => {
    const rec = recordingFetch(() => cbor({ from: "rest" }));
    const client = new ApiClient(BASE, { fetch: rec.fetch });
    const { ws, calls } = recordingRpc();
    client.setWsTransport(ws);
    const result = await call(client);
    if (rpc === null) {
      expect(calls).toEqual([]);
      expect(rec.sent.map((s) => [s.method, s.url])).toEqual([[verb, `${BASE}/v1${path}`]]);
    } else {
      expect(rec.sent).toEqual([]);
      expect(calls).toEqual([rpc]);
      if (result !== undefined) expect(result).toEqual({ from: "rpc" });
    }
  });

  it("sends ids as 16-byte strings in RPC parameters and as text in REST paths", async () => {
    const frames: Uint8Array[] = [];
    const ws = createWsRpc((bytes) => void frames.push(bytes));
    const client = new ApiClient(BASE, { fetch: recordingFetch().fetch });
    client.setWsTransport(ws);
    const pending = [client.revokeSession(U1), client.createInvitation(U1, invitation)].map((p) =>
      p.catch(() => {}),
    );
    const raw = new Decoder({ useRecords: false, mapsAsObjects: true }).decode(frames[0]!) as any;
    expect(new Uint8Array(raw.r["sessions.revoke"].session_id)).toEqual(
      new Uint8Array(Buffer.from(U1.replace(/-/g, ""), "hex")),
    );
    expect(decodeWire(frames[1]!)).toEqual({
      id: 2,
      r: { "projects.invite": { project_id: U1, body: invitation } },
    });
    ws.rejectAll(new Error("done"));
    await Promise.all(pending);
  });

  it("percent-encodes path parameters that are not ids, and refuses dot segments", async () => {
    const rec = recordingFetch();
    const client = new ApiClient(BASE, { fetch: rec.fetch });
    await client.deleteNote("../x");
    await client.removeMember("a/b", "c?d");
    expect(rec.sent.map((s) => s.url)).toEqual([
      `${BASE}/v1/notes/..%2Fx`,
      `${BASE}/v1/projects/a%2Fb/members/c%3Fd`,
    ]);
    await expect(client.getAttachment("..")).rejects.toThrow(/invalid path parameter/);
    expect(rec.sent).toHaveLength(2);
  });

  it("stubs throw at once, before any request", () => {
    const rec = recordingFetch();
    const client = new ApiClient(BASE, { fetch: rec.fetch });
    expect(() => client.updateProfile({})).toThrow(new Error("ApiClient.updateProfile is not implemented"));
    expect(() => client.deleteAllSessions()).toThrow("ApiClient.deleteAllSessions is not implemented");
    expect(() => client.getAccountUsage()).toThrow("ApiClient.getAccountUsage is not implemented");
    expect(rec.sent).toEqual([]);
  });
});
