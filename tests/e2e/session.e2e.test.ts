// The session controller in the real application: an account stored by one run (its database row,
// a note, its keychain entry, the registry) is resumed by the next run, which connects to the fake
// server and shows the account's note count. Needs the Secret Service of scripts/session-services.sh.
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import type { AccountSession } from "../../app/crypto/accountTypes";
import { hasSecretService } from "../unit/desktop/session-bus";
import { makeProfile, startDriverSession, type DriverSession } from "./app";
import { fakeServerForFile } from "./devices";
import { registerFakeAccount, storeAccountScript } from "./fakeAccount";

interface PageAnswer {
  thrown?: string;
  loggedIn?: boolean;
  noteCount?: number;
  userId?: string;
}

describe.skipIf(!hasSecretService())("resuming a stored account", () => {
  const profile = makeProfile();
  const fake = fakeServerForFile();
  let session: DriverSession | undefined;
  let account: AccountSession;

  beforeAll(async () => {
    account = await registerFakeAccount(fake.current, "session");
  });
  afterAll(async () => {
    await session?.close();
    profile.remove();
  });

  it("stores the account in one run, and the next run resumes it, connects and counts its notes", async () => {
    // First run: the account's database, its row, one note and the keychain entry.
    session = await startDriverSession(profile.env);
    // The page has booted into the sign-in database; the account replaces it.
    await session.storesReady();
    const seeded = await session.inPage<PageAnswer>(
      `const s = window.__pemraSession;
       ${storeAccountScript(account)}
       await s.getNotesStore().operations.createNote({ crdt_doc: new Uint8Array([0, 0]) });
       await s.teardownStore();
       return {};`,
    );
    expect(seeded).toEqual({});
    await session.close();
    session = undefined;
    const appFolder = path.join(profile.env.XDG_DATA_HOME!, "app.pemra.desktop");
    mkdirSync(appFolder, { recursive: true });
    writeFileSync(
      path.join(appFolder, "registry.json"),
      JSON.stringify({
        active: account.user_id,
        accounts: [
          {
            user_id: account.user_id,
            email: account.email,
            db_filename: `qira_${account.user_id}.db`,
            logged_in: true,
          },
        ],
      }),
    );

    // Second run: the registry's active account, resumed with its keychain entry.
    const wsTokens = () => fake.current.requests.filter((r) => r.url.endsWith("/auth/ws-token")).length;
    const wsTokensBefore = wsTokens();
    session = await startDriverSession(profile.env);
    await session.storesReady();
    const resumed = await session.inPage<PageAnswer>(
      `const s = window.__pemraSession;
       const store = await s.initStore();
       const wait = async (check) => { for (let i = 0; i < 500 && !check(); i++) await new Promise((r) => setTimeout(r, 10)); };
       await wait(() => s.getSyncEngine() !== null && s.getProfileStore().get("state").noteCount === 1);
       return { loggedIn: store.get("isLoggedIn"), noteCount: s.getProfileStore().get("state").noteCount,
                userId: s.getCurrentUserId() };`,
    );
    expect(resumed).toEqual({ loggedIn: true, noteCount: 1, userId: account.user_id });
    // The engine asked for a socket token to connect with.
    await expect.poll(wsTokens, { timeout: 10_000 }).toBeGreaterThan(wsTokensBefore);
  });
});
