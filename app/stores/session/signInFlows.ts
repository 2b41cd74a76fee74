// Signing in: a login, a finished registration, a new local notebook, and a local notebook bound
// to the account that was just registered with its keys.
import {
  completeRegistration,
  createLocalNotebookKeys,
  loadLocalNotebookKeys,
  loginWithPassword,
  type AccountSession,
  type LocalNotebookKeys,
  type PendingRegistration,
} from "../../crypto";
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import { ReconcileRepository } from "../../db";
import { getDeviceName } from "../device/deviceName";
import { buildGuideContent, type GuideContent } from "../features/guideContent";
import { recordAccountLogin } from "../device/registryFile";
import type { FlowContext } from "./sessionControl";
import { notLoggedInText, notSwitchedText, requireParts, storeSessionRow } from "./sessionParts";

export function signInFlows(ctx: FlowContext) {
  const { control } = ctx;

  /**
   * Opens the account of `userId` and fills it in. On a failure the account the registry names
   * (else the login database) is opened again: the window leaves its spinner for the sign-in
   * screen instead of staying on a half-built account.
   */
  async function openAccount(userId: string, fill: () => Promise<void>): Promise<void> {
    try {
      await control.switchToAccount(userId);
      await fill();
    } catch (error) {
      try {
        control.events.setStoreReady(false);
        await control.teardownStore();
        await control.initStore();
      } catch (reopenError) {
        logger.error(`sign-in: reopening after a failure failed: ${errorMessage(reopenError)}`);
      }
      throw error;
    }
  }

  function adoptSession(session: AccountSession, guide?: GuideContent): Promise<void> {
    return openAccount(session.user_id, () => fillSession(session, guide));
  }

  async function fillSession(session: AccountSession, guide?: GuideContent): Promise<void> {
    const { accountRepo, keychain, registryFile, notesStore, db } = requireParts(
      control.parts(),
      ["accountRepo", "keychain", "registryFile", "notesStore", "db"],
      notSwitchedText,
    );
    control.api.setSessionToken(session.session_token);
    await storeSessionRow(db, accountRepo, session, { syncClock: true });
    await keychain.setDataKey(session.dataKey);
    accountRepo.setDataKey(session.dataKey);
    await recordAccountLogin(registryFile, session);
    ctx.revocationHandled = false;
    // The first download of a signed-in account is a reconcile against the server's manifest.
    await new ReconcileRepository(db).enqueuePlan({ force: false });
    if (guide) control.queueGuide(guide);
    notesStore.operations.setLoggedIn(true);
  }

  async function loginAccount(email: string, password: string): Promise<void> {
    return ctx.oneAtATime(() => logIn(email, password));
  }

  async function logIn(email: string, password: string): Promise<void> {
    if (control.parts().notesStore?.get("isLocalOnly")) {
      throw new Error("Delete the local notebook before logging in");
    }
    const session = await loginWithPassword(control.api, {
      email,
      password,
      deviceName: await getDeviceName(),
    });
    await adoptSession(session);
  }

  async function bindLocalNotebook(session: AccountSession): Promise<void> {
    const { accountRepo, registryFile, notesStore, db } = requireParts(
      control.parts(),
      ["accountRepo", "registryFile", "notesStore", "db"],
      notLoggedInText,
    );
    const row = await accountRepo.get();
    if (!row?.local_only || row.user_id !== session.user_id) {
      throw new Error("The new account doesn't belong to the bound local notebook");
    }
    control.api.setSessionToken(session.session_token);
    await storeSessionRow(db, accountRepo, session, { syncClock: true });
    await recordAccountLogin(registryFile, session);
    ctx.revocationHandled = false;
    await control.parts().profileStore?.operations.loadAccount();
    notesStore.operations.setLocalOnly(false);
    // No reconcile plan: the engine's first pass pushes everything the notebook holds.
    await control.startSyncEngine();
  }

  async function confirmRegistration(registration: PendingRegistration & { code: string }): Promise<void> {
    return ctx.oneAtATime(() => finishRegistration(registration));
  }

  async function finishRegistration(registration: PendingRegistration & { code: string }): Promise<void> {
    const session = await completeRegistration(control.api, {
      ...registration,
      deviceName: await getDeviceName(),
    });
    if (registration.userId !== undefined) await bindLocalNotebook(session);
    else await adoptSession(session, buildGuideContent());
    void control.parts().notesStore?.operations.checkClientVersion();
  }

  async function getLocalNotebookKeys(): Promise<LocalNotebookKeys | null> {
    const { accountRepo } = requireParts(control.parts(), ["accountRepo"], notLoggedInText);
    return loadLocalNotebookKeys(accountRepo);
  }

  async function createLocalNotebook(): Promise<void> {
    return ctx.oneAtATime(async () => {
      const keys = await createLocalNotebookKeys();
      await openAccount(keys.userId, () => fillLocalNotebook(keys));
    });
  }

  async function fillLocalNotebook(keys: LocalNotebookKeys): Promise<void> {
    const { accountRepo, keychain, registryFile, notesStore } = requireParts(
      control.parts(),
      ["accountRepo", "keychain", "registryFile", "notesStore"],
      notSwitchedText,
    );
    const seed = keys.encryptedKeypairSeed;
    if (!seed) throw new Error("createLocalNotebookKeys: no wrapped key-pair seed");
    await accountRepo.insertLocal({ user_id: keys.userId, encrypted_keypair_seed: seed });
    await keychain.setDataKey(keys.dataKey);
    accountRepo.setDataKey(keys.dataKey);
    await recordAccountLogin(registryFile, { user_id: keys.userId, email: "" });
    control.queueGuide(buildGuideContent({ localNotebook: true }));
    notesStore.operations.setLocalOnly(true);
    notesStore.operations.setLoggedIn(true);
  }

  return {
    adoptSession,
    loginAccount,
    confirmRegistration,
    getLocalNotebookKeys,
    createLocalNotebook,
    bindLocalNotebook,
  };
}
