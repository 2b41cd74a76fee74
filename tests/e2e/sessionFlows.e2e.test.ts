// Logging in and out in the real application against the fake server: the first sync runs to
// its end, and the logout goes back to the login database. Run inside scripts/session-services.sh,
// whose unlocked keyring holds the account's data key meanwhile.
import { randomUUID } from "node:crypto";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { ApiClient } from "../../app/api/client";
import { argon2id, completeRegistration, registerWithPassword, setArgon2Fn } from "../../app/crypto";
import { startFakeServer, type FakeServer } from "../fake-server/server";
import { hasSecretService } from "../unit/desktop/session-bus";
import { makeProfile, startDriverSession, type DriverSession } from "./app";

interface PageResult {
  thrown?: string;
  phase?: string;
  loggedIn?: boolean;
  engine?: boolean;
  userId?: string | null;
  afterLogout?: { loggedIn: boolean; userId: string | null; attachmentsDir: string; storeReady: boolean };
}

// The account's data key goes to the Secret Service: without an unlocked one the login cannot end.
describe.skipIf(!hasSecretService())("signing in and out in the application", () => {
  const profile = makeProfile();
  let server: FakeServer;
  let session: DriverSession;
  const account = { email: `e2e-${randomUUID()}@test.pemra`, password: "pw-e2e" };
  let userId: string;

  beforeAll(async () => {
    server = await startFakeServer();
    setArgon2Fn(argon2id);
    const api = new ApiClient(server.apiOrigin, { appVersion: "1.0.5", platform: "desktop" });
    const pending = await registerWithPassword(api, account);
    const code = server.state.registrations.get(pending.registrationId)!.code;
    userId = (await completeRegistration(api, { ...pending, code })).user_id;
    session = await startDriverSession(profile.env);
    await session.pageReady();
  });
  afterAll(async () => {
    await session?.close();
    await server?.close();
    profile.remove();
  });

  it("logs in, runs the first sync to done, and logs out to the login database", async () => {
    const result = await session.inPage<PageResult>(
      `const s = window.__pemraSession;
       const flows = window.__pemraSessionFlows;
       const wait = async (check) => {
         for (let i = 0; i < 3000 && !check(); i++) await new Promise((r) => setTimeout(r, 10));
       };
       await s.initStore();
       await flows.loginAccount(${JSON.stringify(account.email)}, ${JSON.stringify(account.password)});
       await wait(() => s.getSyncStore().get("reconcile").phase === "done");
       const during = {
         phase: s.getSyncStore().get("reconcile").phase,
         loggedIn: s.getNotesStore().get("isLoggedIn"),
         engine: s.getSyncEngine() !== null,
         userId: s.getCurrentUserId() ?? null,
       };
       await flows.logoutAccount();
       return {
         ...during,
         afterLogout: {
           loggedIn: s.getNotesStore().get("isLoggedIn"),
           userId: s.getCurrentUserId() ?? null,
           attachmentsDir: s.getAttachmentsDir(),
           storeReady: s.getAppEventsStore().get("storeReady"),
         },
       };`,
    );
    expect(result.thrown).toBeUndefined();
    expect(result).toMatchObject({ phase: "done", loggedIn: true, engine: true, userId });
    expect(result.afterLogout).toMatchObject({ loggedIn: false, userId: null, storeReady: true });
    expect(result.afterLogout!.attachmentsDir.endsWith("/attachments/_login")).toBe(true);
    // The server session ended with the logout.
    const sessions = [...server.state.sessions.values()].filter((s) => s.user_id === userId);
    expect(sessions).toHaveLength(1); // the registration's own, kept by the test's client
  });
});
