// One device of the sync test bench: its own headless host, database file, API client, sync
// status store, events and sync engine, all against the shared fake server. The page-wide pieces
// (invoke's transport, the open database, the transaction counter, the logger facade) are
// module-wide, so a test that runs two devices loads this module once per device into a fresh
// module graph (`loadDevice` in bench.ts); a test with one device at a time may import it directly.
// A fresh module graph has its own factory of the workers that open pulled notes.
import "../../support/versionWorker/install";
import { noteProjector } from "../../../app/docs";
import { createHash, randomUUID } from "node:crypto";
import type { ApiClient } from "../../../app/api/client";
import { createHostFetch } from "../../../app/api/host-fetch";
import { ApiClient as Client } from "../../../app/api/client";
import { logger } from "../../../app/host/logger";
import {
  completeRegistration,
  loginWithPassword,
  registerWithPassword,
  setArgon2Fn,
} from "../../../app/crypto";
import type { AccountSession } from "../../../app/crypto";
import {
  AccountRepository,
  AttachmentReevalRepository,
  AttachmentsRepository,
  closeDatabase,
  InvitationsRepository,
  NoteReevalRepository,
  NotesRepository,
  openDatabase,
  PendingKeyRepository,
  ProjectsRepository,
  ReconcileRepository,
  type DbAdapter,
} from "../../../app/db";
import { setTransport } from "../../../app/host/invoke";
import {
  appEventNames,
  createAppEventsStore,
  type AppEventName,
  type AppEventReactions,
} from "../../../app/sync/appEvents";
import { createSyncStore, type ConnectionState } from "../../../app/sync/syncStore";
import { createSyncEngine, type SyncEngine } from "../../../app/sync/engine";
import { syncSteps } from "../../../app/sync/steps";
import type { SyncSteps } from "../../../app/sync/types";
import type { SyncContext, SyncEngineDeps, TimerSource, WsFactory } from "../../../app/sync/types";
import { startHarness, type Harness } from "../../harness";
import { API, verificationCode } from "../flows/apiClient";
import { tappedFactory, type TappedSocket } from "./tappedSockets";

/**
 * A quick stand-in for Argon2id: the bench makes many accounts, and the derivation's cost is not
 * what it tests. Deterministic, so a login derives what the registration did.
 */
export function installCheapArgon2(): void {
  setArgon2Fn(async ({ password, salt, hashLength }) => {
    const out = new Uint8Array(hashLength);
    for (let block = 0; block * 64 < hashLength; block++) {
      const digest = createHash("sha512").update(`${block}:${password}:`).update(salt).digest();
      out.set(digest.subarray(0, Math.min(64, hashLength - block * 64)), block * 64);
    }
    return out;
  });
}

export interface Account {
  email: string;
  password: string;
}

export type StepName = "push" | "pull" | "download" | "reconcile";

export interface StepCall {
  step: StepName;
  /** `lastSyncedClock` when the step began. */
  clock: number;
  /** The clock a pull reached. */
  reached?: number;
}

export interface RaisedEvent {
  name: AppEventName;
  arg: unknown;
}

export interface LogLine {
  line: string;
  /** The virtual clock's time, when the device runs on one. */
  at: number | undefined;
}

export interface DeviceOptions {
  /** Log this account in; a new account is registered when absent. */
  account?: Account;
  /** Steps replacing the recorders below. */
  steps?: Partial<SyncSteps>;
  /** The engine runs the application's own steps instead of the recorders. */
  realSteps?: boolean;
  /**
   * The clock the recording pull reaches; by default it pulls from the fake for real and takes
   * the page's `server_clock`.
   */
  pullTo?: (ctx: SyncContext) => number | Promise<number>;
  timers?: TimerSource & { now?: number };
  /** How long the session probe waits for the server. */
  sessionCheckTimeoutMs?: number;
  wsFactory?: WsFactory;
  /**
   * Start this page again over an earlier device's host, database file and session, as a page
   * reload does (the test cuts the earlier page and reloads the host first).
   */
  reopen?: Device;
}

export interface Device {
  readonly host: Harness;
  readonly db: DbAdapter;
  readonly api: ApiClient;
  readonly account: Account;
  readonly session: AccountSession;
  readonly deps: SyncEngineDeps;
  readonly engine: SyncEngine;
  readonly sockets: TappedSocket[];
  readonly steps: StepCall[];
  readonly events: RaisedEvent[];
  readonly logs: LogLine[];
  /** Every connection state written, in order. */
  readonly connections: ConnectionState[];
  readonly dbFile: string;
  /** Ends this page: from now on its commands are never sent (those already sent still answer). */
  cut(): void;
  eventsNamed(name: AppEventName): unknown[];
  logged(prefix: string): LogLine[];
  close(): Promise<void>;
}

let files = 0;

export async function openDevice(options: DeviceOptions = {}): Promise<Device> {
  installCheapArgon2();
  const host = options.reopen?.host ?? (await startHarness());
  let cut = false;
  setTransport({ send: (request) => (cut ? new Promise(() => {}) : host.transport.send(request)) });
  const logs: LogLine[] = [];
  const { info, error } = logger;
  logger.info = (line) => {
    logs.push({ line, at: options.timers?.now });
  };
  logger.error = (line) => {
    logs.push({ line, at: options.timers?.now });
  };

  const api = new Client(API, {
    fetch: createHostFetch((cmd, args, options) => host.invoke(cmd, args, options)),
    appVersion: "1.0.5",
    platform: "desktop",
    sessionCheckTimeoutMs: options.sessionCheckTimeoutMs,
  });
  let account = options.reopen?.account ?? options.account;
  let session: AccountSession;
  if (options.reopen) ({ account, session } = options.reopen);
  else if (account) session = await loginWithPassword(api, { ...account, deviceName: "" });
  else {
    account = { email: `sync-${randomUUID()}@test.pemra`, password: "pw-sync" };
    const pending = await registerWithPassword(api, account);
    const code = await verificationCode(pending.registrationId);
    session = await completeRegistration(api, { ...pending, code });
  }
  api.setSessionToken(session.session_token);

  const dbFile = options.reopen?.dbFile ?? `device_${process.pid}_${++files}_${Date.now()}.db`;
  const db = await openDatabase(dbFile);
  const accountRepo = new AccountRepository(db);
  await db.transaction((tx) => accountRepo.withTx(tx).upsert(session));
  accountRepo.setDataKey(session.dataKey);

  const events: RaisedEvent[] = [];
  const reactions: AppEventReactions = {};
  for (const name of appEventNames) {
    (reactions as Record<string, (arg: unknown) => void>)[name] = (arg) => events.push({ name, arg });
  }
  const eventsStore = createAppEventsStore(reactions);

  const syncStore = createSyncStore();
  const connections: ConnectionState[] = [];
  const setConnection = syncStore.operations.setConnection;
  const statusStore = {
    operations: {
      ...syncStore.operations,
      setConnection: (state: ConnectionState) => {
        connections.push(state);
        return setConnection(state);
      },
    },
  };

  const steps: StepCall[] = [];
  const record =
    (step: StepName) =>
    async (ctx: SyncContext): Promise<Record<string, never>> => {
      steps.push({ step, clock: ctx.lastSyncedClock });
      return {};
    };
  const recorders: SyncSteps = {
    pushLocalChanges: record("push"),
    pullRemote: async (ctx) => {
      const call: StepCall = { step: "pull", clock: ctx.lastSyncedClock };
      steps.push(call);
      ctx.lastSyncedClock = options.pullTo
        ? await options.pullTo(ctx)
        : (await ctx.deps.api.pull({ since: ctx.lastSyncedClock })).server_clock;
      call.reached = ctx.lastSyncedClock;
      return {};
    },
    retryPendingDownloads: record("download"),
    runReconcile: async (ctx) => void (await record("reconcile")(ctx)),
  };

  const tapped = tappedFactory(options.wsFactory);
  const deps: SyncEngineDeps = {
    api,
    db,
    notesRepo: new NotesRepository(db, noteProjector),
    projectsRepo: new ProjectsRepository(db),
    attachmentsRepo: new AttachmentsRepository(db),
    accountRepo,
    pendingKeyRepo: new PendingKeyRepository(db),
    reconcileRepo: new ReconcileRepository(db),
    invitationsRepo: new InvitationsRepository(db),
    reevalRepo: new NoteReevalRepository(db),
    attachmentReevalRepo: new AttachmentReevalRepository(db),
    syncStore: statusStore,
    readAttachment: async () => new Uint8Array(0),
    writeAttachment: async () => {},
    deleteAttachment: async () => {},
    wsFactory: tapped.factory,
    checkSession: () => api.validateSession(),
    events: eventsStore.operations,
  };
  const engine = createSyncEngine(deps, {
    steps: options.realSteps ? syncSteps : { ...recorders, ...options.steps },
    timers: options.timers,
  });

  return {
    host,
    db,
    api,
    account,
    session,
    deps,
    engine,
    sockets: tapped.sockets,
    steps,
    events,
    logs,
    connections,
    dbFile,
    cut: () => void (cut = true),
    eventsNamed: (name) => events.filter((e) => e.name === name).map((e) => e.arg),
    logged: (prefix) => logs.filter((l) => l.line.startsWith(prefix)),
    async close() {
      await engine.stop();
      await closeDatabase();
      logger.info = info;
      logger.error = error;
      await host.close();
    },
  };
}

/** Waits (in real time) until `check` answers true. */
export async function until(what: string, check: () => boolean, timeoutMs = 10_000): Promise<void> {
  const end = Date.now() + timeoutMs;
  while (!check()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}
