// The API client against the fake server, through some implementation of the host's HTTP
// commands: node:http standing in for the host (fake-server.test.ts) or the real host
// (host-http.test.ts). Each test makes its own accounts, so files can share one server.
import { randomUUID } from "node:crypto";
import { beforeAll, describe, expect, it, vi } from "vitest";
import WebSocket from "ws";
import { ApiClient } from "../../../app/api/client";
import { HttpError } from "../../../app/api/errors";
import { createHostFetch, type InvokeFn } from "../../../app/api/host-fetch";
import { logger } from "../../../app/host/logger";
import { createWsRpc } from "../../../app/api/rpc";
import { decodeWire, type WireRecord, type WireValue } from "../../../app/api/wire";
import { ownFakeServer } from "../../fake-server/own";
import type { LoggedRequest } from "../../fake-server/server";

export const API = "http://127.0.0.1:3000";
const B = (n: number, fill = n) => new Uint8Array(n).fill(fill);

class TestClient extends ApiClient {
  raw(path: string): Promise<WireValue> {
    return this.get(path);
  }
}

/** What the fake server saw: requests whose URL or bearer token contains the text. */
export async function serverSaw(contains: string): Promise<LoggedRequest[]> {
  const res = await fetch(`${API}/__test/requests?contains=${encodeURIComponent(contains)}`);
  return (await res.json()) as LoggedRequest[];
}

export function defineServerSuite(name: string, getInvoke: () => InvokeFn): void {
  beforeAll(ownFakeServer);
  const commands: string[] = [];
  const invoke: InvokeFn = (cmd, args, options) => {
    commands.push(cmd);
    return getInvoke()(cmd, args, options);
  };
  const client = (token?: string, options: { sessionCheckTimeoutMs?: number } = {}) =>
    new TestClient(API, {
      fetch: createHostFetch(invoke),
      appVersion: "1.0.5",
      platform: "desktop",
      sessionToken: token,
      ...options,
    });

  async function account(c = client()) {
    const email = `u-${randomUUID()}@Test.Pemra`;
    const { registration_id } = await c.register({
      email,
      auth_secret: B(32, 7),
      argon2_salt: B(16, 1),
      argon2_memory: 65536,
      argon2_iterations: 3,
      argon2_parallelism: 4,
      public_key: B(40, 2),
      encrypted_data_key: B(60, 3),
      encrypted_keypair_seed: B(60, 4),
    });
    const { code } = (await (
      await fetch(`${API}/__test/verification-code?registration_id=${registration_id}`)
    ).json()) as {
      code: string;
    };
    const { user_id, session_token } = await c.verifyEmail({ registration_id, code });
    c.setSessionToken(session_token);
    return { c, email: email.toLowerCase(), userId: user_id, token: session_token };
  }

  async function openSocket(c: ApiClient) {
    const { token } = await c.getWsToken();
    const ws = new WebSocket(`${API.replace(/^http/, "ws")}/v1/ws?token=${token}`);
    const pushes: WireRecord[] = [];
    const rpc = createWsRpc((bytes) => ws.send(bytes));
    ws.on("message", (data: Buffer) => {
      const frame = decodeWire(new Uint8Array(data));
      if (!rpc.handleFrame(frame)) pushes.push(frame as WireRecord);
    });
    ws.on("close", () => rpc.rejectAll(new Error("WebSocket closed")));
    await new Promise((resolve, reject) => {
      ws.once("open", resolve);
      ws.once("error", reject);
    });
    c.setWsTransport(rpc);
    return { ws, rpc, pushes, close: () => (c.setWsTransport(null), ws.close()) };
  }

  describe(`${name}: HTTP exchanges`, () => {
    it("a GET carries the CBOR content type and no body", async () => {
      const { c, token } = await account();
      await c.listSessions();
      const [seen] = (await serverSaw(token)).filter((r) => r.url === "/v1/auth/sessions");
      expect(seen).toMatchObject({ method: "GET", bodyLength: 0 });
      expect(seen!.headers["content-type"]).toBe("application/cbor");
      expect(seen!.headers["x-client-version"]).toBe("desktop/1.0.5");
    });

    it("a 204 body is never asked for", async () => {
      const { c } = await account();
      const before = commands.length;
      expect(await c.updatePublicKey(B(40, 9))).toBeUndefined();
      expect(commands.slice(before).map((x) => x.replace("plugin:http|", ""))).toEqual([
        "fetch",
        "fetch_send",
      ]);
    });

    it("failure statuses become HttpError with the server's text or the generic one", async () => {
      const c = client();
      const gone = (await c.raw("/__test/status?code=404&error=gone").catch((e: unknown) => e)) as HttpError;
      expect([gone instanceof HttpError, gone.message, gone.status]).toEqual([true, "gone", 404]);
      const html = (await c.raw("/__test/status?code=500&html=1").catch((e: unknown) => e)) as HttpError;
      expect([html instanceof HttpError, html.message, html.status]).toEqual([
        true,
        "Request failed: 500",
        500,
      ]);
    });

    it("validateSession gives offline when its abort fires, and the request is cancelled", async () => {
      vi.spyOn(logger, "error").mockImplementation(() => {});
      const token = `hang-${randomUUID()}`;
      expect(await client(token, { sessionCheckTimeoutMs: 300 }).validateSession()).toBe("offline");
      await vi.waitFor(async () => expect((await serverSaw(token)).map((r) => r.aborted)).toEqual([true]), {
        timeout: 5000,
      });
      const { c } = await account();
      const before = commands.length;
      expect(await c.validateSession()).toBe("valid");
      // The probe never reads the body: the host is told to drop it.
      expect(commands.slice(before).map((x) => x.replace("plugin:http|", ""))).toEqual([
        "fetch",
        "fetch_send",
        "fetch_cancel_body",
      ]);
      expect(await client("not-a-session").validateSession()).toBe("invalid");
    });

    it("an abort before sending fails with Request cancelled and the server sees nothing", async () => {
      const marker = randomUUID();
      const controller = new AbortController();
      controller.abort();
      const fetchOverHost = createHostFetch(invoke);
      await expect(
        fetchOverHost(`${API}/v1/version?m=${marker}`, { signal: controller.signal }),
      ).rejects.toThrow("Request cancelled");
      await client().getVersionInfo();
      expect(await serverSaw(marker)).toEqual([]);
    });
  });

  describe(`${name}: server state`, () => {
    it("signs up, signs in and manages sessions", async () => {
      const { c, email, userId } = await account();
      const salt = await client().getSalt(email.toUpperCase());
      expect(salt).toEqual({ salt: B(16, 1), memory: 65536, iterations: 3, parallelism: 4 });
      const wrong = await client()
        .login({ email, auth_secret: B(32, 8) })
        .catch((e: unknown) => e);
      expect(wrong).toMatchObject({ name: "HttpError", status: 401 });
      const other = client();
      const login = await other.login({ email, auth_secret: B(32, 7) });
      expect(login).toMatchObject({
        user_id: userId,
        encrypted_data_key: B(60, 3),
        encrypted_keypair_seed: B(60, 4),
      });
      other.setSessionToken(login.session_token);
      await other.setSessionDeviceName(B(12, 5));
      const { sessions } = await c.listSessions();
      expect(sessions.map((s) => s.current).sort()).toEqual([false, true]);
      const theirs = sessions.find((s) => !s.current)!;
      expect(theirs.device_name_encrypted).toEqual(B(12, 5));
      await c.revokeSession(theirs.session_id);
      expect(await other.validateSession()).toBe("invalid");
      await expect(c.revokeSession(theirs.session_id)).rejects.toMatchObject({ status: 404 });
      const dup = await client()
        .register({
          email,
          auth_secret: B(1),
          argon2_salt: B(1),
          argon2_memory: 1,
          argon2_iterations: 1,
          argon2_parallelism: 1,
          public_key: B(1),
          encrypted_data_key: B(1),
          encrypted_keypair_seed: B(1),
        })
        .catch((e: unknown) => e);
      expect(dup).toMatchObject({ status: 409 });
      expect(await c.lookupUser(email)).toMatchObject({ user_id: userId, public_key: B(40, 2) });
      await expect(c.lookupUser(`nobody-${randomUUID()}@x`)).rejects.toMatchObject({ status: 404 });
    });

    it("pushes, refuses a stale push, pulls in pages, hydrates and deletes", async () => {
      const { c, userId } = await account();
      const [n1, n2] = [randomUUID(), randomUUID()];
      const update = (noteId: string, blob: number, last?: number) => ({
        note_id: noteId,
        encrypted_blob: B(10, blob),
        owner_user_id: userId,
        project_id: undefined,
        type: undefined,
        created_at: 1734300000123,
        last_seen_clock: last,
      });
      const first = await c.push({ updates: [update(n1, 1), update(n2, 2)] });
      expect(first.results.map((r) => ("status" in r ? r.status : r.error.code))).toEqual(["ok", "ok"]);
      const clock1 = (first.results[0] as { server_clock: number }).server_clock;
      const second = await c.push({ updates: [update(n1, 3, clock1), update(n2, 4)] });
      expect(second.results[0]).toMatchObject({ status: "ok", note_id: n1 });
      expect(second.results[1]).toMatchObject({ note_id: n2, error: { code: "conflict" } });

      const page1 = await c.pull({ since: 0, limit: 2 });
      expect([page1.entries.length, page1.has_more]).toEqual([2, true]);
      const page2 = await c.pull({ since: page1.server_clock });
      expect(page2.has_more).toBe(false);
      const entries = [...page1.entries, ...page2.entries];
      expect(entries.map((e) => [e.type, e.note_id])).toEqual([
        ["crdt_update", n1],
        ["crdt_update", n2],
        ["crdt_update", n1],
      ]);
      expect(entries[2]).toMatchObject({
        encrypted_blob: B(10, 3),
        owner_user_id: userId,
        created_at: 1734300000123,
      });

      const manifest = await c.getManifest();
      expect(manifest.notes.map((n) => n.note_id).sort()).toEqual([n1, n2].sort());
      const { entries: hydrated } = await c.hydrate({ note_ids: [n2, randomUUID()] });
      expect(hydrated.map((e) => [e.note_id, e.encrypted_blob])).toEqual([[n2, B(10, 2)]]);

      await c.deleteNote(n1);
      await expect(c.deleteNote(n1)).rejects.toMatchObject({ name: "HttpError", status: 404 });
      const after = await c.pull({ since: page2.server_clock });
      expect(after.entries.map((e) => [e.type, e.note_id])).toEqual([["note_deleted", n1]]);
      const again = await c.push({ updates: [update(n1, 5, after.server_clock)] });
      expect(again.results[0]).toMatchObject({ error: { code: "note_deleted" } });
      const stranger = await account();
      await expect(stranger.c.hydrate({ note_ids: [n2] })).resolves.toEqual({ entries: [] });
    });

    it("shares a project: invitation, members, keys, rekeys and leaving", async () => {
      const owner = await account();
      const guest = await account();
      const [projectId, metaId] = [randomUUID(), randomUUID()];
      const project = {
        project_id: projectId,
        meta_note_id: metaId,
        encrypted_project_key: B(20, 1),
        encrypted_metadata: B(8),
      };
      await owner.c.createProject(project);
      await expect(owner.c.createProject(project)).rejects.toMatchObject({ status: 409 });
      await expect(guest.c.getProjectMembers(projectId)).rejects.toMatchObject({ status: 403 });

      await owner.c.createInvitation(projectId, {
        user_id: guest.userId,
        encrypted_project_key: B(30, 2),
        encrypted_preview: B(9),
        signature: B(64),
      });
      const { invitations } = await guest.c.getInvitations();
      expect(invitations).toHaveLength(1);
      expect(invitations[0]).toMatchObject({
        project_id: projectId,
        invited_by: owner.userId,
        invited_by_email: owner.email,
        invited_by_public_key: B(40, 2),
        encrypted_project_key: B(30, 2),
      });
      expect((await owner.c.getProjectMembers(projectId)).invitations).toMatchObject([
        { invitee_user_id: guest.userId, invitee_email: guest.email, invited_by_email: owner.email },
      ]);
      expect(
        await guest.c.acceptInvitation(invitations[0]!.invitation_id, { encrypted_project_key: B(20, 3) }),
      ).toEqual({ project_id: projectId });
      const { members } = await guest.c.getProjectMembers(projectId);
      expect(members.map((m) => [m.user_id, m.is_owner]).sort()).toEqual(
        [
          [owner.userId, true],
          [guest.userId, false],
        ].sort(),
      );
      expect(await guest.c.getProjectKey(projectId)).toEqual({
        encrypted_project_key: B(20, 3),
        meta_note_id: metaId,
      });

      const grant = {
        recipient_user_id: guest.userId,
        key_epoch: 1,
        version: 1,
        ecies_blob: B(50),
        signature: B(64),
      };
      await expect(
        owner.c.rekeyProject(projectId, {
          expected_base_epoch: 1,
          owner_key_blob: B(20, 4),
          grants: [grant],
        }),
      ).rejects.toMatchObject({ status: 409 });
      await owner.c.rekeyProject(projectId, {
        expected_base_epoch: 0,
        owner_key_blob: B(20, 4),
        grants: [grant],
      });
      const pulled = await guest.c.pull({ since: 0 });
      expect(pulled.grants).toEqual([{ ...grant, project_id: projectId, created_by: owner.userId }]);
      expect(pulled.entries.map((e) => e.type)).toEqual(["project_invited", "member_added", "rekey"]);
      await guest.c.uploadProjectKey(projectId, { encrypted_project_key: B(20, 5), key_epoch: 1 });
      expect((await guest.c.pull({ since: 0 })).grants).toBeUndefined();

      await guest.c.removeMember(projectId, guest.userId);
      await expect(guest.c.getProjectKey(projectId)).rejects.toMatchObject({ status: 403 });
      expect((await owner.c.pull({ since: 0 })).owed_rekeys).toEqual([projectId]);
      await expect(owner.c.removeMember(projectId, guest.userId)).rejects.toMatchObject({ status: 404 });
    });

    it("stores an attachment through presigned URLs that carry no API headers", async () => {
      const { c, userId, token } = await account();
      const noteId = randomUUID();
      await c.push({
        updates: [
          {
            note_id: noteId,
            encrypted_blob: B(4),
            owner_user_id: userId,
            project_id: undefined,
            type: undefined,
            created_at: 1,
            last_seen_clock: undefined,
          },
        ],
      });
      const attachmentId = randomUUID();
      const blob = B(3000, 42);
      await expect(
        c.beginUpload(attachmentId, {
          note_id: randomUUID(),
          encrypted_size: 3000,
          encrypted_metadata: B(5),
        }),
      ).rejects.toMatchObject({ status: 404 });
      const { upload_url } = await c.beginUpload(attachmentId, {
        note_id: noteId,
        encrypted_size: blob.length,
        encrypted_metadata: B(5),
      });
      expect(upload_url.startsWith("http://127.0.0.1:9000/")).toBe(true);
      const forged = await c
        .uploadToPresignedUrl(upload_url.replace(/sig=\w+/, "sig=forged"), blob)
        .catch((e: unknown) => e);
      expect(forged).toMatchObject({
        status: 403,
        message: "Presigned upload failed: 403 Forbidden body=signature mismatch",
      });
      await c.uploadToPresignedUrl(upload_url, blob);
      await c.completeUpload(attachmentId);
      await expect(
        c.beginUpload(attachmentId, { note_id: noteId, encrypted_size: 1, encrypted_metadata: B(5) }),
      ).rejects.toMatchObject({ status: 409 });
      const got = await c.getAttachment(attachmentId);
      expect(got.encrypted_metadata).toEqual(B(5));
      expect(await c.downloadFromPresignedUrl(got.url)).toEqual(blob);
      await c.updateAttachmentMetadata(attachmentId, { encrypted_metadata: B(6) });
      expect((await c.getAttachment(attachmentId)).encrypted_metadata).toEqual(B(6));
      await c.deleteAttachment(attachmentId);
      await expect(c.getAttachment(attachmentId)).rejects.toMatchObject({ status: 404 });
      await expect(c.downloadFromPresignedUrl(got.url)).rejects.toThrow("Presigned download failed: 404");
      const [put] = (await serverSaw(attachmentId)).filter(
        (r) => r.server === "storage" && r.method === "PUT" && r.status === 200,
      );
      expect(put!.headers["content-type"]).toBe("application/octet-stream");
      expect(put!.headers.authorization).toBeUndefined();
      expect(put!.headers["x-client-version"]).toBeUndefined();
      expect(put!.bodyLength).toBe(3000);
      expect(token).not.toBe("");
    });

    it("carries calls over the WebSocket and pushes frames", async () => {
      const alice = await account();
      const bob = await account();
      const socket = await openSocket(alice.c);
      try {
        expect(await socket.rpc.call("ping")).toEqual({});
        const noteId = randomUUID();
        const { results } = await alice.c.push({
          updates: [
            {
              note_id: noteId,
              encrypted_blob: B(4),
              owner_user_id: alice.userId,
              project_id: undefined,
              type: undefined,
              created_at: 5,
              last_seen_clock: undefined,
            },
          ],
        });
        const clock = (results[0] as { server_clock: number }).server_clock;
        await vi.waitFor(() => expect(socket.pushes).toContainEqual({ type: "sync", server_clock: clock }));
        expect((await alice.c.getManifest()).notes).toEqual([{ note_id: noteId, server_clock: clock }]);
        const missing = await alice.c.deleteNote(randomUUID()).catch((e: unknown) => e);
        expect(missing).toMatchObject({ name: "HttpError", status: 404, message: "note not found" });
        // Entity calls nest their body under `body` over the socket.
        const projectId = randomUUID();
        await alice.c.createProject({
          project_id: projectId,
          meta_note_id: randomUUID(),
          encrypted_project_key: B(3),
          encrypted_metadata: B(3),
        });
        await alice.c.createInvitation(projectId, {
          user_id: bob.userId,
          encrypted_project_key: B(4),
          encrypted_preview: B(4),
          signature: B(4),
        });
        expect((await alice.c.getProjectMembers(projectId)).invitations).toMatchObject([
          { invitee_user_id: bob.userId },
        ]);
        await expect(
          alice.c.transferProjectOwner(projectId, { new_owner_id: bob.userId }),
        ).rejects.toMatchObject({ name: "HttpError", status: 400 });
        await bob.c.sendVerificationNudge(alice.userId);
        await vi.waitFor(() =>
          expect(socket.pushes).toContainEqual({
            type: "verification_requested",
            requester_email: bob.email,
          }),
        );
        const mine = (await alice.c.listSessions()).sessions.find((s) => s.current)!;
        const closed = new Promise((r) => socket.ws.once("close", r));
        await client(alice.token).revokeOtherSessions();
        await alice.c.revokeSession(mine.session_id);
        await closed;
        expect(socket.pushes).toContainEqual({ type: "revoked" });
        expect(await alice.c.validateSession()).toBe("invalid");
      } finally {
        socket.close();
      }
    });

    it("refuses a socket without a valid token", async () => {
      const ws = new WebSocket(`ws://127.0.0.1:3000/v1/ws?token=nope`);
      const status = await new Promise((resolve) =>
        ws.on("unexpected-response", (_req, res) => resolve(res.statusCode)),
      );
      expect(status).toBe(401);
    });

    it("switches failures on for one account only", async () => {
      const alice = await account();
      const bob = await account();
      const setSwitch = async (email: string, query: string) =>
        (await fetch(`${API}/__test/switch?email=${encodeURIComponent(email)}&${query}`)).status;
      const upgrade = async (c: ApiClient) => {
        const { token } = await c.getWsToken();
        const ws = new WebSocket(`ws://127.0.0.1:3000/v1/ws?token=${token}`);
        // A refused or abandoned handshake also reports an error; the outcome says enough.
        ws.on("error", () => {});
        const outcome = await new Promise<string | number>((resolve) => {
          ws.on("open", () => resolve("open"));
          ws.on("unexpected-response", (_req, res) => resolve(res.statusCode ?? 0));
          setTimeout(() => resolve("no answer"), 500);
        });
        ws.terminate();
        return outcome;
      };

      expect(await setSwitch(alice.email, "upgrade=refuse&profile=401")).toBe(200);
      expect([await upgrade(alice.c), await upgrade(bob.c)]).toEqual([503, "open"]);
      expect([await alice.c.validateSession(), await bob.c.validateSession()]).toEqual(["invalid", "valid"]);
      // Other calls of the account are not affected.
      expect((await alice.c.listSessions()).sessions).toHaveLength(1);

      expect(await setSwitch(alice.email, "upgrade=hang&profile=hang")).toBe(200);
      expect(await upgrade(alice.c)).toBe("no answer");
      vi.spyOn(logger, "error").mockImplementation(() => {});
      expect(await client(alice.token, { sessionCheckTimeoutMs: 200 }).validateSession()).toBe("offline");

      expect(await setSwitch(alice.email, "upgrade=off&profile=off")).toBe(200);
      expect([await upgrade(alice.c), await alice.c.validateSession()]).toEqual(["open", "valid"]);

      const pushOne = async (who: { c: ApiClient; userId: string }) => {
        const update = {
          note_id: randomUUID(),
          encrypted_blob: B(4),
          owner_user_id: who.userId,
          project_id: undefined,
          type: undefined,
          created_at: 5,
          last_seen_clock: undefined,
        };
        return who.c.push({ updates: [update] }).then(
          (r) => r.results.map((x) => ("status" in x ? x.status : x.error.code)),
          (e: unknown) => (e as { status?: number }).status,
        );
      };
      expect(await setSwitch(alice.email, "push=refuse")).toBe(200);
      expect([await pushOne(alice), await pushOne(alice), await pushOne(bob)]).toEqual([503, 503, ["ok"]]);
      expect((await alice.c.pull({ since: 0 })).entries).toEqual([]);
      expect(await setSwitch(alice.email, "push=off")).toBe(200);
      expect(await pushOne(alice)).toEqual(["ok"]);
      expect(await setSwitch("nobody@test.pemra", "upgrade=refuse")).toBe(404);
      expect(await setSwitch(alice.email, "upgrade=sometimes")).toBe(400);
    });

    it("limits bug reports per account", async () => {
      const { c } = await account();
      const report = {
        description: "d",
        app_version: "1.0.5",
        platform: "windows",
        os_version: "10",
        device: "pc",
        log: null,
        screenshots: [],
      };
      for (let i = 0; i < 5; i++) await c.submitBugReport(report);
      await expect(c.submitBugReport(report)).rejects.toMatchObject({ status: 429 });
    });

    it("answers the version record a test set only to that account's sessions", async () => {
      const [a, b] = [await account(), await account()];
      const set = (userId: string, query: string) =>
        fetch(`${API}/__test/version-info?user_id=${userId}&${query}`).then((r) => r.status);
      expect(await set(a.userId, "min_client_version=1.1.0")).toBe(200);
      expect(await set(a.userId, "latest_desktop_version=1.2.0")).toBe(200);
      expect(await set(randomUUID(), "min_client_version=9.0.0")).toBe(404);
      const byDefault = {
        latest_desktop_version: "1.0.5",
        latest_mobile_version: "1.0.5",
        min_client_version: "1.0.0",
      };
      expect(await a.c.getVersionInfo()).toEqual({
        ...byDefault,
        min_client_version: "1.1.0",
        latest_desktop_version: "1.2.0",
      });
      expect([await b.c.getVersionInfo(), await client().getVersionInfo()]).toEqual([byDefault, byDefault]);
    });
  });
}
