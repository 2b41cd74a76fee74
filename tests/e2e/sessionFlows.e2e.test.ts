// Logging in and out in the real application against the fake server: the first sync runs to
// its end (opening the account's notes in the web view's workers), and the logout goes back to
// the login database. Run inside scripts/session-services.sh,
// whose unlocked keyring holds the account's data key meanwhile.
import { beforeAll, describe, expect, it } from "vitest";
import { ApiClient } from "../../app/api/client";
import { noteDoc } from "../../app/db/notesTestSupport";
import { hasSecretService } from "../unit/desktop/session-bus";
import { fakeServerForFile } from "./devices";
import { registerFakeAccount } from "./fakeAccount";
import { pageSessionForFile } from "./pageSession";
import { personalNoteUpdates } from "../support/personalNoteUpdates";

interface PageResult {
  thrown?: string;
  phase?: string;
  notes?: number;
  log?: string;
  loggedIn?: boolean;
  engine?: boolean;
  userId?: string | null;
  afterLogout?: { loggedIn: boolean; userId: string | null; attachmentsDir: string; storeReady: boolean };
}

// The account's data key goes to the Secret Service: without an unlocked one the login cannot end.
describe.skipIf(!hasSecretService())("signing in and out in the application", () => {
  const fake = fakeServerForFile();
  const view = pageSessionForFile();
  let account: { email: string; password: string };
  let userId: string;
  const NOTES = 40;

  beforeAll(async () => {
    const registered = await registerFakeAccount(fake.current, "e2e");
    account = { email: registered.email, password: "pw-e2e" };
    userId = registered.user_id;
    // Enough notes on the server that the first sync opens them in workers.
    const api = new ApiClient(fake.current.apiOrigin, { appVersion: "1.0.5", platform: "desktop" });
    api.setSessionToken(registered.session_token);
    const docs = Array.from({ length: NOTES }, (_, i) => noteDoc({ text: `note ${i}` }));
    const updates = await personalNoteUpdates(registered.dataKey, userId, docs);
    await api.push({ updates });
  });

  it("logs in, runs the first sync to done, and logs out to the login database", async () => {
    const result = await view.session.inPage<PageResult>(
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
         notes: (await s.getDb().select("SELECT count(*) AS n FROM notes WHERE deleted_locally = 0"))[0].n,
         log: window.__pemraReadLogRing(),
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
    expect(result).toMatchObject({ phase: "done", loggedIn: true, engine: true, userId, notes: NOTES });
    expect(result.log).toContain("sync: started a worker to open pulled notes");
    expect(result.log).not.toContain("the page opens them itself");
    expect(result.afterLogout).toMatchObject({ loggedIn: false, userId: null, storeReady: true });
    expect(result.afterLogout!.attachmentsDir.endsWith("/attachments/_login")).toBe(true);
    // The server session ended with the logout.
    const sessions = [...fake.current.state.sessions.values()].filter((s) => s.user_id === userId);
    expect(sessions).toHaveLength(1); // the registration's own, kept by the test's client
  });
});
