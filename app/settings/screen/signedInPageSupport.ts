// Test support: the page's own session controller over the real host, signed in to a fresh
// account of the run's fake server. Not part of the product.
import { afterEach, beforeAll, expect, vi } from "vitest";
import WebSocket from "ws";

import { ownFakeServer } from "../../../tests/fake-server/own";
import type { StartOptions } from "../../../tests/harness";
import { installCheapArgon2 } from "../../../tests/unit/sync/device";
import { createHostFetch } from "../../api/host-fetch";
import { dbHostForFile } from "../../db/testHost";
import { passwordAccount, type PasswordAccount } from "../../stores/session/fakeAccountSupport";
import { fakeApi } from "../../stores/notes/notesStoreTestSupport";
import { installSessionFlows, sessionFlows } from "../../stores/session/pageSessionFlows";
import { createProject } from "../../stores/features/projectsOps";
import * as session from "../../stores/session/session";
import { stateDb } from "../../stores/features/stateDb";
import { installPageTexts } from "../../stores/page/pageTexts";
import { uiPageTexts } from "../../ui/pageTexts";

export function signedInPageForFile(options: StartOptions = {}) {
  const host = dbHostForFile(options);
  ownFakeServer();
  session.wirePage({ apiOrigin: fakeApi });
  installPageTexts(uiPageTexts);
  installSessionFlows();
  // After the wiring, which installs the real derivation: accounts here need no real cost.
  beforeAll(() => {
    installCheapArgon2();
    vi.stubGlobal("WebSocket", WebSocket);
  });
  afterEach(async () => {
    // The next test starts signed out, on the login database.
    if (session.getAppEventsStore().get("storeReady") && session.getNotesStore().get("isLoggedIn")) {
      await sessionFlows.logoutAccount({ skipServerLogout: true, deleteLocalData: true });
    }
    await session.teardownStore();
    session.getAppEventsStore().operations.setStoreReady(false);
  });
  return {
    host,
    /** A new account, logged in through the page's flows, its sync engine running. */
    async signIn(): Promise<PasswordAccount> {
      const account = await passwordAccount();
      await sessionFlows.loginAccount(account.email, account.password);
      await vi.waitFor(() => expect(session.getCurrentUserId()).toBe(account.userId));
      // The session starts the engine after its first loads: a push asked for before would find none.
      await vi.waitFor(() => expect(session.getSyncEngine()).not.toBeNull());
      return account;
    },
  };
}

/** A test endpoint of the fake server, asked through the host; its JSON answer. */
export async function fakeServerTest(pathAndQuery: string): Promise<unknown> {
  const res = await createHostFetch()(`${fakeApi}/__test/${pathAndQuery}`);
  if (res.status !== 200) throw new Error(`${pathAndQuery}: ${res.status}`);
  return JSON.parse(await res.text()) as unknown;
}

/** The account's pushes answer 503 from now on, or again as usual. */
export const refusePushes = (email: string, on: boolean) =>
  fakeServerTest(`switch?email=${encodeURIComponent(email)}&push=${on ? "refuse" : "off"}`);

/** A project the signed-in account makes through its projects feature, once the server has it. */
export async function ownedProject(name: string): Promise<string> {
  const id = stateDb.run(createProject, { name, color: "#22c55e" });
  await vi.waitFor(() => expect(session.getApiClient().getProjectMembers(id)).resolves.toBeDefined());
  return id;
}
