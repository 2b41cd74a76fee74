// Three devices running the whole application layer against the fake server: user A on A1 and
// A2, user B on B1. Notes with an image, a shared project, a second device's first sync, three
// concurrent edits, a removed member and a rotated key, and a revoked session. One checking
// function compares at the end what every device holds with what should be there.
import { randomUUID } from "node:crypto";
import { existsSync } from "node:fs";
import path from "node:path";
import { afterAll, describe, expect, it, vi } from "vitest";
import * as Y from "yjs";
import { noteDoc } from "../../../app/db/notesTestSupport";
import { hasSecretService } from "../desktop/session-bus";
import { ownFakeServer } from "../../fake-server/own";
import { openAppDevice, registerOn as register, syncDevices as sync, type AppDevice } from "./appDevice";

ownFakeServer();

const devices: AppDevice[] = [];
afterAll(async () => {
  for (const d of devices) await d.close();
  vi.unstubAllGlobals();
});

const patient = { timeout: 20_000, interval: 50 };

async function open(name: string): Promise<AppDevice> {
  const d = await openAppDevice(name);
  devices.push(d);
  return d;
}

/** Appends a paragraph to the stored note, as an editor on that device would. */
async function edit(d: AppDevice, noteId: string, text: string): Promise<void> {
  const row = (await d.session.getNotesRepo().getById(noteId))!;
  const doc = new Y.Doc();
  Y.applyUpdate(doc, row.crdt_doc);
  const paragraph = new Y.XmlElement("paragraph");
  const run = new Y.XmlText();
  run.insert(0, text);
  paragraph.insert(0, [run]);
  const content = doc.getXmlFragment("content");
  content.insert(content.length, [paragraph]);
  await d.session.getNotesStore().operations.updateNote({ id: noteId, crdt_doc: Y.encodeStateAsUpdate(doc) });
  doc.destroy();
}

interface Held {
  /** Note id -> its plain text, for every live note of type "note". */
  notes: Record<string, string>;
  /** Attachment id -> whether its file is on the device. */
  files: Record<string, boolean>;
}

/** What the device holds of notes and attachments. */
async function held(d: AppDevice): Promise<Held> {
  const rows = await d.session
    .getDb()
    .select<{ id: string; plaintext: string | null }>(
      "SELECT id, plaintext FROM notes WHERE type = 'note' AND deleted_locally = 0 ORDER BY id",
    );
  const attachments = await d.session
    .getDb()
    .select<{ id: string }>("SELECT id FROM attachments WHERE deleted_locally = 0 ORDER BY id");
  const dir = d.session.getAttachmentsDir();
  return {
    notes: Object.fromEntries(rows.map((r) => [r.id, (r.plaintext ?? "").trim()])),
    files: Object.fromEntries(attachments.map((a) => [a.id, existsSync(path.join(dir, a.id))])),
  };
}

describe.skipIf(!hasSecretService())("three devices of two users", () => {
  it(
    "share, converge, keep a removed member out and end a revoked session",
    { timeout: 120_000 },
    async () => {
      const a = { email: `a-${randomUUID()}@test.pemra`, password: "pw-a" };
      const b = { email: `b-${randomUUID()}@test.pemra`, password: "pw-b" };

      // A registers on A1 and writes a note with an image, then a project with a note in it.
      const a1 = await open("A1");
      const aId = await register(a1, a.email, a.password);
      const image = Uint8Array.from({ length: 300 }, (_, i) => (i * 37) & 0xff);
      const pictureNote = await a1.session.getNotesStore().operations.createNote({
        crdt_doc: noteDoc({ text: "a picture" }),
        attachments: [{ data: image, mimeType: "image/png", width: 10, height: 30 }],
      });
      const projectId = a1.session.stateDb.run(a1.projectOps.createProject, {
        name: "Shared",
        color: "#336699",
      });
      await vi.waitFor(
        async () => expect((await a1.session.getProjectsRepo().getById(projectId))?.dirty).toBe(0),
        patient,
      );
      const shared = await a1.session
        .getNotesStore()
        .operations.createNote({ crdt_doc: noteDoc({ text: "shared" }), projectId });
      await sync(a1);
      const [attachmentId] = (await a1.session.getAttachmentsRepo().listByNoteIdUncached(pictureNote)).map(
        (x) => x.id,
      );

      // B registers on B1; each verifies the other's key; A invites B through the API client.
      const b1 = await open("B1");
      const bId = await register(b1, b.email, b.password);
      for (const [d, selfId, other] of [
        [a1, aId, { userId: bId, email: b.email }],
        [b1, bId, { userId: aId, email: a.email }],
      ] as const) {
        const { public_key } = await d.session.getApiClient().lookupUser(other.email);
        await d.profiles.saveTrustedContact(d.session.getNotesRepo(), selfId, {
          ...other,
          fingerprint: d.crypto.publicKeyFingerprint(public_key),
          verifiedAt: Date.now(),
        });
      }
      const keySet = (await a1.session.getProjectsRepo().getById(projectId))!.encryption_key;
      await a1.session.getApiClient().createInvitation(projectId, {
        user_id: bId,
        encrypted_project_key: new Uint8Array([1]),
        encrypted_preview: new Uint8Array([1]),
        signature: new Uint8Array([1]),
      });
      const { invitations } = await b1.session.getApiClient().getInvitations();
      const invitation = invitations.find((i) => i.project_id === projectId)!;
      const bKeys = b1.session.getAccountRepo()!.getDataKey()!;
      await b1.session.getApiClient().acceptInvitation(invitation.invitation_id, {
        encrypted_project_key: await b1.crypto.wrapUnderDataKey(
          bKeys,
          keySet,
          b1.crypto.projectKeyLabel(projectId, bId),
        ),
      });
      await b1.session.getSyncEngine()!.forceReconcile();
      await sync(a1, b1);

      // A signs in on A2: the first sync's reconcile brings everything, the image included.
      const a2 = await open("A2");
      await a2.flows.loginAccount(a.email, a.password);
      await vi.waitFor(() => expect(a2.session.getSyncStore().get("reconcile").phase).toBe("done"), patient);
      await vi.waitFor(
        async () => expect((await held(a2)).files).toEqual({ [attachmentId!]: true }),
        patient,
      );

      // Three concurrent edits of the shared note converge everywhere.
      await Promise.all([edit(a1, shared, "one"), edit(a2, shared, "two"), edit(b1, shared, "three")]);
      await sync(a1, a2, b1);
      await sync(a1, a2, b1);
      const merged = (await held(a1)).notes[shared]!;
      for (const word of ["shared", "one", "two", "three"]) expect(merged).toContain(word);
      for (const d of [a2, b1]) expect((await held(d)).notes[shared]).toBe(merged);

      // A removes B: the key is rotated, and B1 gets nothing written afterwards.
      await a1.session.getApiClient().removeMember(projectId, bId);
      await sync(a1);
      await vi.waitFor(async () => {
        await a1.session.getSyncEngine()!.pushPending();
        const row = await a1.session.getProjectsRepo().getById(projectId);
        expect(a1.crypto.keySetGenerations(row!.encryption_key)).toBe(2);
      }, patient);
      const afterwards = await a1.session
        .getNotesStore()
        .operations.createNote({ crdt_doc: noteDoc({ text: "after B left" }), projectId });
      await sync(a1, a2, b1);

      // One check: every note, attachment and edit where it should be, and nothing else.
      const forA: Held = {
        notes: { [pictureNote]: "a picture", [shared]: merged, [afterwards]: "after B left" },
        files: { [attachmentId!]: true },
      };
      const sorted = (h: Held): Held => ({
        notes: Object.fromEntries(Object.entries(h.notes).sort()),
        files: h.files,
      });
      expect(sorted(await held(a1))).toEqual(sorted(forA));
      expect(sorted(await held(a2))).toEqual(sorted(forA));
      // B1 wrote nothing of its own, and the project it was removed from is gone from it.
      expect(await held(b1)).toEqual({ notes: {}, files: {} });

      // A2 revokes A1's session: A1 ends logged out, its database kept.
      const { sessions } = await a2.session.getApiClient().listSessions();
      const others = sessions.filter((s) => !s.current);
      expect(others).toHaveLength(1);
      await a2.session.getApiClient().revokeSession(others[0]!.session_id);
      await vi.waitFor(() => {
        expect(a1.session.getAppEventsStore().get("storeReady")).toBe(true);
        expect(a1.session.getCurrentUserId()).toBeUndefined();
        expect(a1.session.getNotesStore().get("isLoggedIn")).toBe(false);
      }, patient);
      expect(a2.session.getNotesStore().get("isLoggedIn")).toBe(true);
      // The database stays, with everything in it; its data key left with the logout.
      await a1.session.switchToAccount(aId);
      expect(a1.session.getNotesStore().get("isLoggedIn")).toBe(false);
      expect(sorted(await held(a1))).toEqual(sorted(forA));
    },
  );
});
