// The session lifecycle flows over the page's session controller, against the real host
// (account databases, attachment folders, the keychain in the real Secret Service) and the fake
// server.
import { randomUUID } from "node:crypto";
import { existsSync } from "node:fs";
import path from "node:path";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import WebSocket from "ws";

import { HttpError } from "../../api/errors";
import { keySetGenerations, loginWithPassword, registerWithPassword } from "../../crypto";
import { uuidv7 } from "../../crypto/uuid";
import { NoteReevalRepository } from "../../db";
import { noteDoc } from "../../db/notesTestSupport";
import { dbHostForFile } from "../../db/testHost";
import { ownFakeServer } from "../../../tests/fake-server/own";
import { verificationCode } from "../../../tests/unit/flows/apiClient";
import { hasSecretService } from "../../../tests/unit/desktop/session-bus";
import { installCheapArgon2 } from "../../../tests/unit/sync/device";
import { setSwitches } from "../../../tests/unit/sync/fakeSwitches";
import { fakeAccount, joinProject, passwordAccount, type PasswordAccount } from "./fakeAccountSupport";
import { Keychain } from "../device/keychain";
import { fakeApi, fakeServerClient } from "../notes/notesStoreTestSupport";
import { installSessionFlows, sessionFlows as flows } from "./pageSessionFlows";
import { installPageTexts } from "../page/pageTexts";
import { uiPageTexts } from "../../ui/pageTexts";
import { firstScreenShown, holdUntilFirstScreen } from "./firstScreen";
import { RegistryFile } from "../device/registryFile";
import * as session from "./session";

const host = dbHostForFile();
ownFakeServer();
session.wirePage({ apiOrigin: fakeApi });
installPageTexts(uiPageTexts);
installSessionFlows();
// After the wiring, which installs the real derivation: accounts here need no real cost.
beforeAll(() => installCheapArgon2());
// The engine's sockets are the page's WebSocket; Node's comes from the ws package.
beforeAll(() => void vi.stubGlobal("WebSocket", WebSocket));

const events = session.getAppEventsStore();
let loggedOut = 0;
events.onExecution("loggedOut", () => void loggedOut++);

afterEach(async () => {
  vi.restoreAllMocks();
  await session.teardownStore();
  events.operations.setStoreReady(false);
  loggedOut = 0;
});

const serverAccount = () => passwordAccount("pw-flows");

/** The server's clock now, as a pull of a fresh session sees it. */
async function serverClock(account: PasswordAccount): Promise<number> {
  const api = fakeServerClient();
  const s = await loginWithPassword(api, { email: account.email, password: account.password });
  api.setSessionToken(s.session_token);
  return (await api.pull({ since: 0 })).server_clock;
}

const registry = () => new RegistryFile().read();
const entryOf = async (userId: string) => (await registry()).accounts.find((a) => a.user_id === userId);
const dbFile = async (name: string) => path.join(await host.configDir(), name);
const loginDbLoads = () =>
  host.sent.filter((s) => s.cmd === "plugin:sql|load" && s.args.db === "sqlite:qira_login.db").length;
const socketOpen = () => vi.waitFor(() => expect(session.getApiClient().wsTransport).not.toBeNull());
const settle = (ms = 400) => new Promise((resolve) => setTimeout(resolve, ms));

/** The account's pushes answer 503 ("refuse") or are taken again ("off"). */
async function switchPushes(email: string, push: "refuse" | "off"): Promise<void> {
  const res = await fetch(`${fakeApi}/__test/switch?email=${encodeURIComponent(email)}&push=${push}`);
  expect(res.status).toBe(200);
}

async function requestsMentioning(text: string): Promise<unknown[]> {
  const res = await fetch(`${fakeApi}/__test/requests?contains=${encodeURIComponent(text)}`);
  return (await res.json()) as unknown[];
}

describe.skipIf(!hasSecretService())("a local notebook", () => {
  it("opens logged in without an engine, counts no pending work, and refuses a login before any request", async () => {
    await flows.createLocalNotebook();
    const store = session.getNotesStore();
    await vi.waitFor(() => expect(session.getCurrentUserId()).toBeDefined());
    expect([store.get("isLoggedIn"), store.get("isLocalOnly"), session.getSyncEngine()]).toEqual([
      true,
      true,
      null,
    ]);
    expect(await entryOf(session.getCurrentUserId()!)).toMatchObject({ email: "", logged_in: true });
    expect((await registry()).active).toBe(session.getCurrentUserId());
    await store.operations.createNote({ crdt_doc: noteDoc({ text: "kept here" }) });
    expect(await flows.getPendingSummary()).toEqual({ notes: 0, projects: 0, attachments: 0 });

    const tag = randomUUID();
    await expect(flows.loginAccount(`${tag}@test.pemra`, "pw")).rejects.toThrow(
      "Delete the local notebook before logging in",
    );
    expect(await requestsMentioning(tag)).toEqual([]);
  });

  it("a registration whose server account id differs fails and leaves the notebook as it was", async () => {
    await flows.createLocalNotebook();
    await vi.waitFor(() => expect(session.getCurrentUserId()).toBeDefined());
    const userId = session.getCurrentUserId()!;
    const keys = (await flows.getLocalNotebookKeys())!;
    expect(keys.userId).toBe(userId);
    const pending = await registerWithPassword(session.getApiClient(), {
      email: `bind-${randomUUID()}@test.pemra`,
      password: "pw",
      local: keys,
    });
    const code = await verificationCode(pending.registrationId);
    const other = uuidv7();
    await expect(flows.confirmRegistration({ ...pending, userId: other, code })).rejects.toThrow(
      `The server created account ${userId}, not ${other}`,
    );
    const store = session.getNotesStore();
    expect([store.get("isLocalOnly"), store.get("isLoggedIn"), session.getSyncEngine()]).toEqual([
      true,
      true,
      null,
    ]);
    expect(await session.getAccountRepo()!.get()).toMatchObject({
      user_id: userId,
      local_only: 1,
      email: "",
    });
    expect(await entryOf(userId)).toMatchObject({ email: "", logged_in: true });
  });

  it("bound to a new account keeps its keychain entry and notes, and the first pass pushes them", async () => {
    await flows.createLocalNotebook();
    await vi.waitFor(() => expect(session.getCurrentUserId()).toBeDefined());
    const userId = session.getCurrentUserId()!;
    const noteId = await session
      .getNotesStore()
      .operations.createNote({ crdt_doc: noteDoc({ text: "mine" }) });
    const keys = (await flows.getLocalNotebookKeys())!;
    const account = { email: `bind-${randomUUID()}@test.pemra`, password: "pw-bind", userId };
    const pending = await registerWithPassword(session.getApiClient(), { ...account, local: keys });
    await flows.confirmRegistration({ ...pending, code: await verificationCode(pending.registrationId) });

    const store = session.getNotesStore();
    expect([store.get("isLoggedIn"), store.get("isLocalOnly"), session.getCurrentUserId()]).toEqual([
      true,
      false,
      userId,
    ]);
    expect(await new Keychain(userId).getDataKey()).toEqual(keys.dataKey);
    expect(session.getAccountRepo()!.getDataKey()).toEqual(keys.dataKey);
    expect(await session.getAccountRepo()!.get()).toMatchObject({ local_only: 0, email: account.email });
    expect(await entryOf(userId)).toMatchObject({ email: account.email, logged_in: true });
    expect(flows.isRevocationHandled()).toBe(false);
    await vi.waitFor(
      async () => expect(await flows.getPendingSummary()).toEqual({ notes: 0, projects: 0, attachments: 0 }),
      { timeout: 10_000 },
    );
    const other = fakeServerClient();
    const s = await loginWithPassword(other, account);
    other.setSessionToken(s.session_token);
    const { entries } = await other.pull({ since: 0 });
    expect(entries.map((e) => (e as { note_id?: string }).note_id)).toContain(noteId);
  });
});

describe.skipIf(!hasSecretService())("a server account", () => {
  it("logs in: the reply's clock becomes the sync position and a non-forced plan is queued", async () => {
    const account = await serverAccount();
    const before = await serverClock(account);
    const phases: string[] = [];
    const stop = session
      .getSyncStore()
      .subscribe("reconcile", ({ data }) => void (phases.at(-1) !== data.phase && phases.push(data.phase)));
    await flows.loginAccount(account.email, account.password);
    const after = await serverClock(account);
    const row = (await session.getAccountRepo()!.get())!;
    expect(row).toMatchObject({ user_id: account.userId, email: account.email, local_only: 0 });
    expect(row.last_synced_clock).toBeGreaterThanOrEqual(before);
    expect(row.last_synced_clock).toBeLessThanOrEqual(after);
    const plan = host.sent.filter(
      (s) => typeof s.args.query === "string" && s.args.query.startsWith("INSERT INTO reconcile_run"),
    );
    expect(plan.map((s) => s.args.values)).toEqual([[0]]);
    expect(await entryOf(account.userId)).toMatchObject({ email: account.email, logged_in: true });
    expect(session.getNotesStore().get("isLoggedIn")).toBe(true);
    // The engine runs the plan at once: the first-sync screen starts on "projects".
    await vi.waitFor(() => expect(phases.at(-1)).toBe("done"));
    stop();
    expect(phases.filter((p) => p !== "idle")).toEqual(["projects", "notes", "done"]);
  });

  it("a password change the server refuses leaves the flag cleared and the old session", async () => {
    const account = await serverAccount();
    await flows.loginAccount(account.email, account.password);
    const token = (await session.getAccountRepo()!.get())!.session_token;
    const failure = await flows.submitPasswordChange("not the password", "new-pw").catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(HttpError);
    expect((failure as HttpError).status).toBe(401);
    expect(flows.isRevocationHandled()).toBe(false);
    expect((await session.getAccountRepo()!.get())!.session_token).toBe(token);
    expect(await session.getApiClient().validateSession()).toBe("valid");
    expect(session.getNotesStore().get("isLoggedIn")).toBe(true);
  });

  it("a rotating password change grows the key set; its own revocation logs nothing out, the other device's session ends", async () => {
    const account = await serverAccount();
    const otherDevice = await fakeAccountSession(account);
    await flows.loginAccount(account.email, account.password);
    await socketOpen();
    const oldSocket = session.getApiClient().wsTransport;
    const before = session.getAccountRepo()!.getDataKey()!;
    await flows.submitPasswordChange(account.password, "pw-rotated", true);
    // The old socket heard "revoked" and closed (whether before the reply or after it).
    await vi.waitFor(() => expect(session.getApiClient().wsTransport).not.toBe(oldSocket));
    await settle();
    const keys = session.getAccountRepo()!.getDataKey()!;
    expect(keySetGenerations(keys)).toBe(keySetGenerations(before) + 1);
    expect(await new Keychain(account.userId).getDataKey()).toEqual(keys);
    expect([loggedOut, session.getNotesStore().get("isLoggedIn")]).toEqual([0, true]);
    expect(await session.getApiClient().validateSession()).toBe("valid");
    expect(await otherDevice.validateSession()).toBe("invalid");
  });

  it("a rotating password change whose revocation reaches the old socket after the reply keeps the user logged in", async () => {
    const account = await serverAccount();
    await flows.loginAccount(account.email, account.password);
    await socketOpen();
    const oldSocket = session.getApiClient().wsTransport;
    await setSwitches(account.email, { revoked: "hold" });
    await flows.submitPasswordChange(account.password, "pw-rotated", true);
    expect(flows.isRevocationHandled()).toBe(false);
    // Only now does the old socket hear that its session ended, and close.
    await setSwitches(account.email, { revoked: "off" });
    await vi.waitFor(() => expect(session.getApiClient().wsTransport).not.toBe(oldSocket));
    await settle();
    expect([loggedOut, session.getNotesStore().get("isLoggedIn")]).toEqual([0, true]);
    // The engine goes on under the new session: a new socket opens.
    await vi.waitFor(() => expect(session.getApiClient().wsTransport).not.toBeNull());
    expect(session.getApiClient().wsTransport).not.toBe(oldSocket);
    expect(await session.getApiClient().validateSession()).toBe("valid");
  });

  it("logs out keeping the database: the entry is marked logged out and the next start opens the login database", async () => {
    const account = await serverAccount();
    await flows.loginAccount(account.email, account.password);
    await vi.waitFor(() => expect(session.getCurrentUserId()).toBe(account.userId));
    await flows.logoutAccount();
    expect(existsSync(await dbFile(`qira_${account.userId}.db`))).toBe(true);
    expect(await entryOf(account.userId)).toMatchObject({ logged_in: false });
    expect((await registry()).active).toBeNull();
    expect(await new Keychain(account.userId).getDataKey()).toBeNull();
    await session.teardownStore();
    const loads = loginDbLoads();
    const store = await session.initStore();
    expect([loginDbLoads() - loads, store.get("isLoggedIn")]).toEqual([1, false]);
  });

  it("a logout asked for right after signing in still warns of the changes the server lacks", async () => {
    const account = await serverAccount();
    await flows.loginAccount(account.email, account.password);
    await vi.waitFor(() => expect(session.getSyncEngine()).not.toBeNull());
    await switchPushes(account.email, "refuse");
    await session.getNotesStore().operations.createNote({ crdt_doc: noteDoc({ text: "not sent yet" }) });
    await flows.logoutAccount();
    await switchPushes(account.email, "off");

    await flows.loginAccount(account.email, account.password);
    // The session's first loads still run: no engine counts for it yet.
    expect(session.getSyncEngine()).toBeNull();
    expect(await flows.getPendingSummary()).toMatchObject({ notes: 1 });
  });

  it("deleting the account removes its database, attachments folder and registry entry", async () => {
    const account = await serverAccount();
    await flows.loginAccount(account.email, account.password);
    await vi.waitFor(() => expect(session.getCurrentUserId()).toBe(account.userId));
    await session.getNotesStore().operations.createNote({
      crdt_doc: noteDoc({ text: "with a picture" }),
      attachments: [{ data: new Uint8Array([1, 2, 3]), mimeType: "image/png" }],
    });
    const attachments = session.getAttachmentsDir();
    expect(existsSync(attachments)).toBe(true);
    await flows.deleteAccountAndData(account.password);
    expect(existsSync(await dbFile(`qira_${account.userId}.db`))).toBe(false);
    expect(existsSync(attachments)).toBe(false);
    expect(await entryOf(account.userId)).toBeUndefined();
    expect([loggedOut, session.getNotesStore().get("isLoggedIn")]).toEqual([1, false]);
  });

  it("lists only the owned projects that have another member", async () => {
    const account = await serverAccount();
    await flows.loginAccount(account.email, account.password);
    await vi.waitFor(() => expect(session.getCurrentUserId()).toBe(account.userId));
    const guest = await fakeAccount();
    const api = session.getApiClient();
    const repo = session.getProjectsRepo();
    const make = async (name: string, sortOrder: number) => {
      const id = uuidv7();
      const metaNoteId = uuidv7();
      await api.createProject({
        project_id: id,
        meta_note_id: metaNoteId,
        encrypted_project_key: new Uint8Array(20),
        encrypted_metadata: new Uint8Array(8),
      });
      await session.getDb().transaction((tx) =>
        repo.withTx(tx).insert({
          id,
          name,
          color: "#000000",
          sort_order: sortOrder,
          encryption_key: new Uint8Array(32),
          meta_note_id: metaNoteId,
          created_at: sortOrder,
          updated_at: sortOrder,
        }),
      );
      return id;
    };
    const alone = await make("Alone", 0);
    const shared = await make("Shared", 1);
    await joinProject(api, shared, guest);
    expect(alone).not.toBe(shared);
    expect(await flows.listOwnedSharedProjects()).toEqual([{ id: shared, name: "Shared" }]);
  });
});

/** Another session of the account, on a client of its own: the account's second device. */
async function fakeAccountSession(account: PasswordAccount) {
  const api = fakeServerClient();
  const s = await loginWithPassword(api, { email: account.email, password: account.password });
  api.setSessionToken(s.session_token);
  return api;
}

describe.skipIf(!hasSecretService())("revocation", () => {
  it("two reports give one loggedOut and one logout", async () => {
    const account = await serverAccount();
    await flows.loginAccount(account.email, account.password);
    await vi.waitFor(() => expect(session.getCurrentUserId()).toBe(account.userId));
    const loads = loginDbLoads();
    await Promise.all([flows.handleSessionRevoked(), flows.handleSessionRevoked()]);
    expect([loggedOut, loginDbLoads() - loads]).toEqual([1, 1]);
    expect(await entryOf(account.userId)).toMatchObject({ logged_in: false });
  });

  it("the revoked push that a logout causes starts no second logout", async () => {
    const account = await serverAccount();
    await flows.loginAccount(account.email, account.password);
    await socketOpen();
    const loads = loginDbLoads();
    await flows.logoutAccount();
    await settle();
    expect([loggedOut, loginDbLoads() - loads]).toEqual([0, 1]);
  });
});

describe.skipIf(!hasSecretService())("closing an account while its session still starts", () => {
  const rejections: unknown[] = [];
  const onRejection = (reason: unknown) => void rejections.push(reason);
  beforeAll(() => void process.on("unhandledRejection", onRejection));
  afterAll(() => void process.off("unhandledRejection", onRejection));
  beforeEach(() => void (rejections.length = 0));

  type Hold = "its re-evaluation of parked notes" | "the first screen to be drawn";
  interface Held {
    /** Settles once the start waits there. */
    reached: Promise<void>;
    release(): void;
    /** Whether the close must end before the start may go on (else both go on in time). */
    closesFirst: boolean;
  }

  /** Holds the session's start at `where` once the next start comes there. */
  function holdAt(where: Hold, account: PasswordAccount): Held {
    if (where === "the first screen to be drawn") {
      holdUntilFirstScreen();
      return {
        reached: vi.waitFor(() => expect(session.getCurrentUserId()).toBe(account.userId)),
        release: firstScreenShown,
        closesFirst: true,
      };
    }
    // The answer of the first read of parked notes is held back.
    let reached!: () => void;
    let release!: () => void;
    const isReached = new Promise<void>((resolve) => (reached = resolve));
    const gate = new Promise<void>((resolve) => (release = resolve));
    const listAll = NoteReevalRepository.prototype.listAll;
    vi.spyOn(NoteReevalRepository.prototype, "listAll").mockImplementationOnce(async function (
      this: NoteReevalRepository,
    ) {
      const answer = await listAll.call(this);
      reached();
      await gate;
      return answer;
    });
    return { reached: isReached, release, closesFirst: false };
  }

  interface Opening {
    prepare(account: PasswordAccount): Promise<void>;
    start(account: PasswordAccount): Promise<void>;
  }
  const signIn = (account: PasswordAccount) => flows.loginAccount(account.email, account.password);
  const signedIn: Opening = { prepare: async () => {}, start: signIn };
  /** A device that was signed in when it last closed: its start resumes the saved session. */
  const resumed: Opening = {
    prepare: async (account: PasswordAccount) => {
      await signIn(account);
      await vi.waitFor(() => expect(session.getSyncEngine()).not.toBeNull());
      await session.teardownStore();
    },
    start: async () => void (await session.initStore()),
  };

  type Case = [
    what: string,
    where: Hold,
    opening: Opening,
    close: (account: PasswordAccount, other: PasswordAccount) => Promise<void>,
    next: "signed out" | "the other account",
  ];
  it.each<Case>([
    ["a logout", "its re-evaluation of parked notes", signedIn, () => flows.logoutAccount(), "signed out"],
    [
      "deleting the account",
      "its re-evaluation of parked notes",
      signedIn,
      (a) => flows.deleteAccountAndData(a.password),
      "signed out",
    ],
    [
      "signing in to another account",
      "its re-evaluation of parked notes",
      signedIn,
      (_, other) => signIn(other),
      "the other account",
    ],
    [
      "a revocation after the session resumed",
      "its re-evaluation of parked notes",
      resumed,
      () => flows.handleSessionRevoked(),
      "signed out",
    ],
    [
      "a revocation after the session resumed",
      "the first screen to be drawn",
      resumed,
      () => flows.handleSessionRevoked(),
      "signed out",
    ],
  ])(
    "%s while the session's start waits for %s ends it without an error, and nothing of the closed account runs on",
    async (_, where, opening, close, next) => {
      const [a, other] = await Promise.all([serverAccount(), serverAccount()]);
      await opening.prepare(a);
      const hold = holdAt(where, a);
      await opening.start(a);
      await hold.reached;
      const closing = close(a, other);
      // The close may wait for the start, which may wait for the answer.
      await (hold.closesFirst ? closing : Promise.race([closing, settle(300)]));
      hold.release();
      await closing;
      await settle();

      expect(rejections.map(String)).toEqual([]);
      const closedAt = host.sent.findLastIndex((s) => s.cmd === "plugin:sql|close");
      const late = host.sent.slice(closedAt).filter((s) => s.args.db === `sqlite:qira_${a.userId}.db`);
      expect(late.map((s) => s.args.query ?? s.cmd)).toEqual([]);
      if (next === "the other account") {
        await vi.waitFor(() => expect(session.getCurrentUserId()).toBe(other.userId));
      } else {
        expect(session.getNotesStore().get("isLoggedIn")).toBe(false);
        expect([session.getCurrentUserId(), session.getSyncEngine(), session.getReminderScheduler()]).toEqual(
          [undefined, null, null],
        );
        expect(session.getApiClient().wsTransport).toBeNull();
      }
    },
  );
});
