// The session check on return to the front, in the real application signed in against the fake
// server: minimising and restoring the window makes one session check reach the server. Needs the
// Secret Service of scripts/session-services.sh.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import type { AccountSession } from "../../app/crypto/accountTypes";
import { hasSecretService } from "../unit/desktop/session-bus";
import {
  findWindows,
  makeProfile,
  startDriverSession,
  waitFor,
  windowInfo,
  x,
  type DriverSession,
} from "./app";
import { fakeServerForFile } from "./devices";
import { registerFakeAccount, storeAccountScript } from "./fakeAccount";

describe.skipIf(!hasSecretService())("the session check when the window comes back", () => {
  const profile = makeProfile();
  const fake = fakeServerForFile();
  let session: DriverSession | undefined;
  let account: AccountSession;

  beforeAll(async () => {
    account = await registerFakeAccount(fake.current, "focus");
  });
  afterAll(async () => {
    await session?.close();
    profile.remove();
  });

  /** The session checks (GET /v1/auth/profile) the fake has answered so far. */
  const sessionChecks = async (): Promise<number> => {
    const response = await fetch(`${fake.current.apiOrigin}/__test/requests?contains=/auth/profile`);
    const logged = (await response.json()) as { method: string; url: string }[];
    return logged.filter((r) => r.method === "GET" && r.url.endsWith("/v1/auth/profile")).length;
  };

  it("minimised, the page is hidden; restored, exactly one session check reaches the server", async () => {
    session = await startDriverSession(profile.env);
    await session.storesReady();
    // The account's row and its keychain entry, then the account opened again: it resumes logged in.
    const opened = await session.inPage<{ loggedIn?: boolean; thrown?: string }>(
      // The window shows its spinner while an account's stores are rebuilt, as the sign-in flows do.
      `const s = window.__pemraSession;
       const ready = s.getAppEventsStore().operations.setStoreReady;
       ready(false);
       ${storeAccountScript(account)}
       ready(false);
       const store = await s.switchToAccount(${JSON.stringify(account.user_id)});
       // As the sign-in screen does once the session is open.
       location.hash = "#/notes";
       return { loggedIn: store.get("isLoggedIn") };`,
    );
    expect(opened).toEqual({ loggedIn: true });
    expect(await session.route()).toBe("/notes");
    // Let the session's start settle: the socket is up once the engine has asked for its token.
    await waitFor("the socket token", async () =>
      fake.current.requests.some((r) => r.url.endsWith("/auth/ws-token")) ? true : undefined,
    );
    await new Promise((r) => setTimeout(r, 1000));

    const [id] = await findWindows("Pemra");
    const visibility = () => session!.driver.executeScript<string>("return document.visibilityState");
    expect(await visibility()).toBe("visible");
    const before = await sessionChecks();
    await x("xdotool", "windowminimize", "--sync", id!);
    expect((await windowInfo(id!)).viewable).toBe(false);
    await waitFor(
      "the page to be hidden",
      async () => ((await visibility()) === "hidden" ? true : undefined),
      10_000,
    );
    expect(await sessionChecks()).toBe(before);

    await x("xdotool", "windowactivate", "--sync", id!);
    await waitFor("the page to be visible", async () =>
      (await visibility()) === "visible" ? true : undefined,
    );
    await waitFor(
      "a session check",
      async () => ((await sessionChecks()) > before ? true : undefined),
      10_000,
    );
    // Both the focus and the visibility change of the one return have arrived by now.
    await new Promise((r) => setTimeout(r, 1500));
    expect((await sessionChecks()) - before).toBe(1);
  });
});
