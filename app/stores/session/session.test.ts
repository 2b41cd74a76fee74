// The session controller against the real host: account databases and attachment folders of the
// harness, the keychain in the real Secret Service, server accounts at the fake server.
import { existsSync, rmSync } from "node:fs";
import path from "node:path";
import { randomUUID } from "node:crypto";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import WebSocket from "ws";

import { completeRegistration, registerWithPassword } from "../../crypto/accountFlows";
import { createLocalNotebookKeys } from "../../crypto/localNotebook";
import {
  AccountRepository,
  DraftsRepository,
  openDatabase,
  ReconcileRepository,
  closeDatabase,
} from "../../db";
import { noteDoc } from "../../db/notesTestSupport";
import { dbHostForFile } from "../../db/testHost";
import { hasSecretService } from "../../../tests/unit/desktop/session-bus";
import { verificationCode } from "../../../tests/unit/flows/apiClient";
import { installCheapArgon2 } from "../../../tests/unit/sync/device";
import type { AppEventArgs, AppEventName } from "../../sync/appEvents";
import { scheduleDraftSave } from "../files/draftAutosave";
import { Keychain } from "../device/keychain";
import { fakeApi, fakeServerClient } from "../notes/notesStoreTestSupport";
import { invitationsLoadTable } from "../features/invitationsTables";
import { projectLoadTable } from "../features/projectsTables";
import { initialReconcileProgress } from "../../sync/syncStore";
import { RegistryFile, recordAccountLogin } from "../device/registryFile";
import { firstScreenShown, holdUntilFirstScreen } from "./firstScreen";
import * as session from "./session";

const host = dbHostForFile();
session.wirePage({ apiOrigin: fakeApi });
beforeAll(() => {
  // Node 20 has no WebSocket of its own; the engine's sockets go through the `ws` package.
  vi.stubGlobal("WebSocket", WebSocket);
  installCheapArgon2();
});

afterEach(async () => {
  vi.restoreAllMocks();
  await session.teardownStore();
  session.getAppEventsStore().operations.setStoreReady(false);
});

const loads = () => host.sent.filter((s) => s.cmd === "plugin:sql|load").map((s) => s.args.db);

/** An account database with a local notebook's row and its data key in the keychain. */
async function seedLocalNotebook(): Promise<string> {
  const keys = await createLocalNotebookKeys();
  const db = await openDatabase(`qira_${keys.userId}.db`);
  await new AccountRepository(db).insertLocal({
    user_id: keys.userId,
    encrypted_keypair_seed: keys.encryptedKeypairSeed!,
  });
  await closeDatabase();
  await new Keychain(keys.userId).setDataKey(keys.dataKey);
  return keys.userId;
}

/** A registered account of the fake server, stored with its keychain entry (and a reconcile plan). */
async function seedServerAccount(options: { plan?: boolean } = {}): Promise<string> {
  const client = fakeServerClient();
  const pending = await registerWithPassword(client, {
    email: `session-${randomUUID()}@test.pemra`,
    password: "pw-session",
  });
  const account = await completeRegistration(client, {
    ...pending,
    code: await verificationCode(pending.registrationId),
  });
  const db = await openDatabase(`qira_${account.user_id}.db`);
  await db.transaction((tx) => new AccountRepository(db).withTx(tx).upsert(account));
  if (options.plan) await new ReconcileRepository(db).enqueuePlan({ force: false });
  await closeDatabase();
  await new Keychain(account.user_id).setDataKey(account.dataKey);
  return account.user_id;
}

const loggedIn = () => vi.waitFor(() => expect(session.getReminderScheduler()).not.toBeNull());

describe("opening the login database", () => {
  it("opens qira_login.db logged out, and a second call builds nothing", async () => {
    const opening = session.initStore();
    // The first command has left by the time the call returns.
    expect(host.sent).not.toEqual([]);
    const store = await opening;
    expect(loads()).toEqual(["sqlite:qira_login.db"]);
    expect(session.getAttachmentsDir()).toBe(`${host.host.current.appDataDir}/attachments/_login`);
    expect([store.get("isLoggedIn"), session.getAppEventsStore().get("storeReady")]).toEqual([false, true]);
    const sent = host.sent.length;
    expect(await session.initStore()).toBe(store);
    expect(host.sent.length).toBe(sent);
  });

  it("refuses a user id that is not an id before it opens anything", async () => {
    await expect(session.initStore("../qira_other")).rejects.toThrow("not a valid id for a file path");
    expect(loads()).toEqual([]);
  });

  it("a teardown that starts while the open is under way closes the account once it is open", async () => {
    const opened = session.initStore();
    await session.teardownStore();
    await expect(opened).resolves.toBeDefined();
    expect(session.getNotesStore).toThrow("Store not initialized. Call initStore() first.");
    // The next open builds the account again, against a database that is open.
    const store = await session.initStore();
    expect(session.getNotesStore()).toBe(store);
  });
});

describe("the accessors", () => {
  const throwing = [
    session.getNotesStore,
    session.getUiStore,
    session.getProfileStore,
    session.getDb,
    session.getNotesRepo,
    session.getTagsRepo,
    session.getProjectsRepo,
    session.getAttachmentsRepo,
    session.getDraftsRepo,
    session.getAttachmentsDir,
  ];
  const unset = () => [session.getAccountRepo(), session.getCurrentUserId(), session.getSyncEngine()];

  it("throw the one text before initStore and between teardown and the next initStore", async () => {
    for (const get of throwing) expect(get).toThrow("Store not initialized. Call initStore() first.");
    expect(unset()).toEqual([null, undefined, null]);
    await session.initStore();
    for (const get of throwing) expect(get).not.toThrow();
    expect(session.getAccountRepo()).not.toBeNull();
    await session.teardownStore();
    for (const get of throwing) expect(get).toThrow("Store not initialized. Call initStore() first.");
    expect(unset()).toEqual([null, undefined, null]);
    // The page-wide ones stay.
    expect([session.getSettingsStore, session.getSyncStore].map((get) => get())).not.toContain(undefined);
  });

  it("getFeed answers the four account feeds, and throws for one not registered", async () => {
    await session.initStore();
    for (const name of session.accountFeedNames) expect(session.getFeed(name)).toBeDefined();
    expect(() => session.getFeed("reminders")).toThrow('Feed "reminders" not registered');
    await session.teardownStore();
    expect(() => session.getFeed("notes")).toThrow('Feed "notes" not registered');
  });
});

describe("deleting the database", () => {
  it.each([["none"], ["-shm"]])(
    "removes the file and both companions (missing before: %s)",
    async (missing) => {
      await session.initStore();
      const dir = await host.configDir();
      const files = ["", "-wal", "-shm"].map((suffix) => path.join(dir, `qira_login.db${suffix}`));
      await session.getDb().execute("CREATE TABLE IF NOT EXISTS scratch (x)");
      if (missing !== "none") rmSync(path.join(dir, `qira_login.db${missing}`), { force: true });
      await session.teardownStore(true);
      expect(files.filter((f) => existsSync(f))).toEqual([]);
    },
  );
});

describe.skipIf(!hasSecretService())("a local notebook", () => {
  it("starts the reminder scheduler and no engine", async () => {
    const userId = await seedLocalNotebook();
    const store = await session.initStore(userId);
    await loggedIn();
    expect([store.get("isLoggedIn"), store.get("isLocalOnly")]).toEqual([true, true]);
    expect(session.getSyncEngine()).toBeNull();
    expect(session.getCurrentUserId()).toBe(userId);
    expect(loads().at(-1)).toBe(`sqlite:qira_${userId}.db`);
  });

  it("opens the registry's active account when called without a user id", async () => {
    const userId = await seedLocalNotebook();
    await recordAccountLogin(new RegistryFile(), { user_id: userId, email: "" });
    await session.initStore();
    await loggedIn();
    expect(session.getCurrentUserId()).toBe(userId);
  });
});

describe.skipIf(!hasSecretService())("a failed start-up", () => {
  // A step after the notes store was built fails once: the draft read, or the reconcile check.
  it.each([
    ["the compose draft cannot be read", () => vi.spyOn(DraftsRepository.prototype, "get")],
    ["the reconcile check fails", () => vi.spyOn(ReconcileRepository.prototype, "hasPending")],
  ])("can be retried when %s: the retry opens the session and the store becomes ready", async (_, spy) => {
    const userId = await seedLocalNotebook();
    const seeded = loads().length;
    spy().mockRejectedValueOnce(new Error("disk I/O error"));
    await expect(session.initStore(userId)).rejects.toThrow("disk I/O error");
    expect(session.getAppEventsStore().get("storeReady")).toBe(false);
    expect(session.getNotesStore).toThrow("Store not initialized");
    const store = await session.initStore(userId);
    expect(session.getAppEventsStore().get("storeReady")).toBe(true);
    await loggedIn();
    expect([store.get("isLoggedIn"), session.getCurrentUserId()]).toEqual([true, userId]);
    expect(loads().slice(seeded)).toEqual([`sqlite:qira_${userId}.db`]);
  });

  it("two calls at once build one account: the second waits for the first", async () => {
    const userId = await seedLocalNotebook();
    const [first, second] = await Promise.all([session.initStore(userId), session.initStore(userId)]);
    expect(second).toBe(first);
    expect(session.getNotesStore()).toBe(first);
    await loggedIn();
  });
});

describe.skipIf(!hasSecretService())("the first screen", () => {
  it("the sidebar's figures are read before it; re-evaluation, reminders and the rest wait until it is drawn", async () => {
    const userId = await seedLocalNotebook();
    const seeded = host.sent.length;
    holdUntilFirstScreen();
    try {
      await session.initStore(userId);
      await vi.waitFor(() => expect(session.getProfileStore().get("state").loaded).toBe(true));
      await vi.waitFor(() => expect(session.getCurrentUserId()).toBe(userId));
      // The session resumed from the account row starts from that row: it is read once.
      const accountReads = host.sent
        .slice(seeded)
        .filter((s) => String(s.args.query).startsWith("SELECT * FROM account"));
      expect(accountReads).toHaveLength(1);
      await new Promise((resolve) => setTimeout(resolve, 200));
      expect(session.getReminderScheduler()).toBeNull();
    } finally {
      firstScreenShown();
    }
    await loggedIn();
  });
});

describe.skipIf(!hasSecretService())("switching accounts", () => {
  it("keeps the page-wide stores and builds a UI store with the new account's compose draft", async () => {
    const first = await seedLocalNotebook();
    const second = await seedLocalNotebook();
    const db = await openDatabase(`qira_${second}.db`);
    const Y = await import("yjs");
    const doc = new Y.Doc();
    doc.getText("t").insert(0, "half a thought");
    await new DraftsRepository(db).set("compose", Y.encodeStateAsUpdate(doc));
    await closeDatabase();

    await session.initStore(first);
    await loggedIn();
    const kept = [session.getSettingsStore(), session.getSyncStore(), session.getAppEventsStore()];
    const ui = session.getUiStore();
    session.getSyncStore().operations.setReconcilePhase("done");
    await session.switchToAccount(second);
    await loggedIn();
    expect([session.getSettingsStore(), session.getSyncStore(), session.getAppEventsStore()]).toEqual(kept);
    expect(session.getSyncStore().get("reconcile").complete).toBe(false);
    expect(session.getUiStore()).not.toBe(ui);
    expect(session.getUiStore().get("composeDraft").ydoc.getText("t").toString()).toBe("half a thought");
    expect(session.getCurrentUserId()).toBe(second);
  });
});

describe.skipIf(!hasSecretService())("teardown", () => {
  it("writes a draft typed just before it, and resets the sync store only after the engine stopped", async () => {
    const userId = await seedLocalNotebook();
    await session.initStore(userId);
    await loggedIn();
    const draft = new Uint8Array([1, 2, 3]);
    scheduleDraftSave("compose", draft);
    await new Promise((resolve) => setTimeout(resolve, 100));
    await session.teardownStore();
    const db = await openDatabase(`qira_${userId}.db`);
    expect(await new DraftsRepository(db).get("compose")).toEqual(draft);
    expect(await new ReconcileRepository(db).hasPending()).toBe(false);
    await closeDatabase();
  });
});

describe.skipIf(!hasSecretService())("teardown while the account's work runs", () => {
  it("a note whose write is under way when the teardown starts is written before the database closes", async () => {
    const userId = await seedLocalNotebook();
    await session.initStore(userId);
    await loggedIn();
    // The note's first read answers only after the teardown has begun: its write comes later.
    const repo = session.getAccountRepo()!;
    const read = repo.get.bind(repo);
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    vi.spyOn(repo, "get").mockImplementationOnce(async () => {
      const row = await read();
      await held;
      return row;
    });
    const created = session.getNotesStore().operations.createNote({ crdt_doc: noteDoc({ text: "late" }) });
    const teardown = session.teardownStore();
    await new Promise((resolve) => setTimeout(resolve, 100));
    release();
    const id = await created;
    await teardown;
    const db = await openDatabase(`qira_${userId}.db`);
    expect(await db.select("SELECT id FROM notes WHERE id = ?", [id])).toEqual([{ id }]);
    await closeDatabase();
  });
});

describe.skipIf(!hasSecretService())("a server account", () => {
  it('with a pending plan reads the phase "projects" before the store is ready; the engine drains it', async () => {
    const userId = await seedServerAccount({ plan: true });
    const phaseAtReady: string[] = [];
    const off = session.getAppEventsStore().subscribe("storeReady", ({ data }) => {
      if (data) phaseAtReady.push(session.getSyncStore().get("reconcile").phase);
    });
    await session.initStore(userId);
    off();
    expect(phaseAtReady).toEqual(["projects"]);
    await vi.waitFor(() => expect(session.getSyncEngine()).not.toBeNull());
    await vi.waitFor(() => expect(session.getSyncStore().get("reconcile").phase).toBe("done"), {
      timeout: 10_000,
    });
    expect(await new ReconcileRepository(session.getDb()).hasPending()).toBe(false);
    expect(session.getProfileStore().get("state").email).toMatch(/^session-/);
  });

  it("a notes change starts a push, reaches the feeds and runs the reminders again", async () => {
    await session.initStore(await seedServerAccount());
    await vi.waitFor(() => expect(session.getSyncEngine()).not.toBeNull());
    const push = vi.spyOn(session.getSyncEngine()!, "pushPending");
    const feedChanges: unknown[] = [];
    session.getFeed("notes").onExecution("handleNotesChanged", (_h, change) => void feedChanges.push(change));
    const passes = { count: 0 };
    session.getNotesStore().onExecution("fireDueReminders", () => void passes.count++);
    const id = await session.getNotesStore().operations.createNote({ crdt_doc: noteDoc({ text: "hello" }) });
    await vi.waitFor(() => expect(passes.count).toBeGreaterThan(0));
    expect(push).toHaveBeenCalled();
    // The feeds get the change once its rows are read, which under load may end after the pass.
    await vi.waitFor(() => expect(feedChanges[0]).toMatchObject({ added: [{ id }] }));
  });

  it("teardown during the engine's last reconcile step leaves the next account's first sync to do", async () => {
    await session.initStore(await seedServerAccount());
    await vi.waitFor(() => expect(session.getSyncEngine()).not.toBeNull());
    const engine = session.getSyncEngine()!;
    const stop = engine.stop;
    // The reconcile finishes while the engine stops: its last write lands during the stop.
    engine.stop = async () => {
      session.getSyncStore().operations.setReconcilePhase("done");
      await stop();
    };
    await session.teardownStore();
    expect(session.getSyncStore().get("reconcile")).toEqual(initialReconcileProgress);
  });
});

describe.skipIf(!hasSecretService())("the reactions to the application events", () => {
  function raise<N extends AppEventName>(name: N, arg: AppEventArgs[N]): Promise<void> {
    const op = session.getAppEventsStore().operations[name] as unknown as (a: AppEventArgs[N]) => {
      promise: Promise<void>;
    };
    return op(arg).promise;
  }

  it("each event leads to its reaction", async () => {
    await session.initStore(await seedLocalNotebook());
    await loggedIn();
    const seen: string[] = [];
    const notes = session.getNotesStore();
    const profile = session.getProfileStore();
    notes.onExecution("checkClientVersion", () => void seen.push("checkClientVersion"));
    profile.onExecution("load", () => void seen.push("profile.load"));
    profile.onExecution(
      "handleProfileNotesChanged",
      (_h, ids) => void seen.push(`profiles of ${ids.join()}`),
    );
    const offs = [
      session.stateDb.subscribe(projectLoadTable.get("current"), (row) => {
        if (row?.status === "pending") seen.push("loadProjects");
      }),
      session.stateDb.subscribe(invitationsLoadTable.get("current"), (row) => {
        if (row?.status === "pending") seen.push("loadInvitations");
      }),
    ];
    const revoked = vi.fn(async () => {});
    session.setSessionRevokedHandler(revoked);
    const cases: [AppEventName, unknown, string[]][] = [
      ["connected", undefined, ["checkClientVersion"]],
      ["notesChanged", { profiles: { personal: true } }, ["profile.load", "loadProjects"]],
      ["notesChanged", { profiles: { projects: ["p1"] } }, ["profiles of p1"]],
      ["projectsChanged", undefined, ["loadProjects"]],
      ["invitationsChanged", undefined, ["loadInvitations"]],
      ["storageChanged", { bytesUsed: 5, bytesLimit: 9 }, []],
      ["verificationRequested", "a@b.c", []],
      ["syncError", "boom", []],
      ["loggedOut", undefined, []],
      ["rekeyDeferred", [], []],
      ["rekeyHeld", [], []],
    ];
    for (const [name, arg, expected] of cases) {
      seen.length = 0;
      await raise(name, arg as never);
      // The projects feature marks its load as a flush of the state database.
      await new Promise((resolve) => setTimeout(resolve, 0));
      expect([name, seen]).toEqual([name, expected]);
    }
    for (const off of offs) off();
    expect(profile.get("state")).toMatchObject({ storageBytesUsed: 5, storageBytesLimit: 9 });
    await raise("sessionRevoked", undefined);
    expect(revoked).toHaveBeenCalledTimes(1);
  });
});
