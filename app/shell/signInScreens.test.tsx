// @vitest-environment happy-dom
// The sign-in screens in the window's frame over the page's own session controller: the real host
// (account databases, the keychain in the real Secret Service) and the fake server.
import { randomUUID } from "node:crypto";
import { act } from "react";
import type { Root } from "react-dom/client";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import WebSocket from "ws";

import { ownFakeServer } from "../../tests/fake-server/own";
import { hasSecretService } from "../../tests/unit/desktop/session-bus";
import { installCheapArgon2 } from "../../tests/unit/sync/device";
import { createHostFetch } from "../api/host-fetch";
import { completeRegistration, registerWithPassword } from "../crypto";
import { ReconcileRepository } from "../db";
import { dbHostForFile } from "../db/testHost";
import { pageAccountActions } from "../settings/account/accountActions";
import { createLogoutStore } from "../settings/account/logoutStore";
import { fakeApi, fakeServerClient } from "../stores/notes/notesStoreTestSupport";
import { installSessionFlows, sessionFlows } from "../stores/session/pageSessionFlows";
import { installPageTexts } from "../stores/page/pageTexts";
import { uiPageTexts } from "../ui/pageTexts";
import * as session from "../stores/session/session";
import { i18n } from "../ui/i18n";
import { type, uiTestSetup } from "../ui/uiTestSupport";
import { DbProvider } from "../state/tarnlet-react";
import { App } from "./App";
import { pageShellStores } from "./pageShellStores";
import { type ShellStores, ShellStoresContext } from "./shellStores";
import { SignInContext, type SignInFlows } from "./signInContext";

dbHostForFile();
ownFakeServer();
const { render } = uiTestSetup();
session.wirePage({ apiOrigin: fakeApi });
installPageTexts(uiPageTexts);
installSessionFlows();
beforeAll(() => {
  installCheapArgon2();
  vi.stubGlobal("WebSocket", WebSocket);
});
let mounted: Root | undefined;
afterEach(async () => {
  // The frame goes before the stores it reads.
  if (mounted) await act(async () => mounted!.unmount());
  mounted = undefined;
  vi.useRealTimers();
  vi.restoreAllMocks();
  // The next test starts signed out, on the login database.
  if (session.getAppEventsStore().get("storeReady") && session.getNotesStore().get("isLoggedIn")) {
    await sessionFlows.logoutAccount({ skipServerLogout: true, deleteLocalData: true });
  }
  await session.teardownStore();
  session.getAppEventsStore().operations.setStoreReady(false);
});

const stores: ShellStores = pageShellStores();
const flows: SignInFlows = { ...sessionFlows, api: session.getApiClient };

/** The window's frame at `route`, over the login database or the account open now. */
async function open(route: string) {
  history.replaceState(null, "", `/index.html#${route}`);
  if (!session.getAppEventsStore().get("storeReady")) await session.initStore();
  mounted = await render(
    <ShellStoresContext.Provider value={stores}>
      <SignInContext.Provider value={flows}>
        <DbProvider db={session.stateDb}>
          <App />
        </DbProvider>
      </SignInContext.Provider>
    </ShellStoresContext.Provider>,
  );
}

const fakeServer = (path: string) =>
  createHostFetch()(`${fakeApi}${path}`).then(async (r) => JSON.parse(await r.text()) as unknown);
const codeOf = async (registrationId: string) =>
  ((await fakeServer(`/__test/verification-code?registration_id=${registrationId}`)) as { code: string })
    .code;

function field(label: string): HTMLInputElement {
  const tag = [...document.querySelectorAll("label")].find((l) => l.textContent === label);
  if (!tag) throw new Error(`no field "${label}"`);
  return document.getElementById(tag.htmlFor) as HTMLInputElement;
}
function button(text: string): HTMLButtonElement {
  const found = [...document.querySelectorAll("button")].find((b) => b.textContent?.startsWith(text));
  if (!found) throw new Error(`no button "${text}"`);
  return found;
}
const pressButton = (text: string) => act(async () => button(text).click());
const alertText = () => document.querySelector('[role="alert"]')?.textContent ?? null;
const route = () => location.hash.slice(1);
/** Sign-ups derive keys and every step goes through the host to the server: give them time. */
const until = (check: () => void, timeout = 15_000) => vi.waitFor(check, { timeout, interval: 20 });
const newEmail = () => `screens-${randomUUID()}@test.pemra`;
/** Switches the page's language for the length of `check`, then back to English. */
async function inFinnish(check: () => void | Promise<void>) {
  await act(async () => void (await i18n.changeLanguage("fi")));
  try {
    await check();
  } finally {
    await act(async () => void (await i18n.changeLanguage("en")));
  }
}

/** A new account on the server, signed up past this window; its password is "pw-screens". */
async function serverAccount(): Promise<string> {
  const api = fakeServerClient();
  const email = newEmail();
  const pending = await registerWithPassword(api, { email, password: "pw-screens" });
  await completeRegistration(api, { ...pending, code: await codeOf(pending.registrationId) });
  return email;
}

/** The first step on the account opened next (giving the client its token) fails. */
function refuseTokenOnNextAccount() {
  const openNow = session.getAccountRepo();
  const client = session.getApiClient();
  const setToken = client.setSessionToken.bind(client);
  vi.spyOn(client, "setSessionToken").mockImplementation((token) => {
    if (session.getAccountRepo() !== openNow) throw new Error("session token refused");
    setToken(token);
  });
}

async function fillSignUp(email: string, password: string, confirmation = password) {
  await type(field("Email"), email);
  await type(field("Password"), password);
  await type(field("Confirm password"), confirmation);
}

/** Signs up on the form and waits for the code step. */
async function signUp(email: string) {
  await fillSignUp(email, "long enough");
  await pressButton("Sign up");
  await until(() => expect(document.body.textContent).toContain(`We sent a verification code to ${email}`));
}

/** The page's API client's registrations and resends, passed on to the server as they come. */
function watchApi() {
  const api = session.getApiClient();
  return { register: vi.spyOn(api, "register"), resendCode: vi.spyOn(api, "resendCode") };
}

/** The registration ids the server handed out to the screen, oldest first. */
async function registrationIds(register: ReturnType<typeof watchApi>["register"]): Promise<string[]> {
  return Promise.all(register.mock.results.map(async (r) => (await r.value).registration_id));
}

describe("the sign-up form's checks", () => {
  it.each([
    ["abc", "abd", "Passwords do not match"],
    ["abcde", "abcdx", "Passwords do not match"],
    ["1234567", "1234567", "Password must be at least 8 characters"],
  ])("%s and %s: %s, and nothing is sent", async (password, confirmation, shown) => {
    await open("/register");
    const api = watchApi();
    await fillSignUp(newEmail(), password, confirmation);
    await pressButton("Sign up");
    expect(alertText()).toBe(shown);
    expect(button("Sign up").disabled).toBe(false);
    expect(api.register).not.toHaveBeenCalled();
  });

  it("words its text anew when the language is switched while it shows", async () => {
    await open("/register");
    await fillSignUp(newEmail(), "abc", "abd");
    await pressButton("Sign up");
    await inFinnish(() => expect(alertText()).toBe("Salasanat eivät täsmää"));
    expect(alertText()).toBe("Passwords do not match");
  });
});

describe("the e-mailed code's resend countdown", () => {
  const resend = () => button("Resend code");
  const advance = (ms: number) => act(async () => void vi.advanceTimersByTime(ms));

  it("holds the resend for 60 s after each code sent: sign-up, resend, and sign-up again after Back", async () => {
    // Only the countdown's clock is virtual; the host and the server answer in real time.
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "Date"] });
    await open("/register");
    const api = watchApi();
    const email = newEmail();
    await signUp(email);
    expect([resend().textContent, resend().disabled]).toEqual(["Resend code60s", true]);
    await advance(59_000);
    expect([resend().textContent, resend().disabled]).toEqual(["Resend code1s", true]);
    await advance(1000);
    expect([resend().textContent, resend().disabled]).toEqual(["Resend code", false]);

    await pressButton("Resend code");
    await until(() => expect(document.body.textContent).toContain(`We sent a new code to ${email}`));
    await inFinnish(() =>
      expect(document.body.textContent).toContain(`Lähetimme uuden koodin osoitteeseen ${email}`),
    );
    const [first] = await registrationIds(api.register);
    expect(api.resendCode.mock.calls).toEqual([[{ registration_id: first }]]);
    expect([resend().textContent, resend().disabled]).toEqual(["Resend code60s", true]);

    // Back keeps the form and drops the code and the info; signing up again is a new registration.
    await advance(30_000);
    await type(field("Verification code"), "123");
    await pressButton("Back");
    expect(field("Email").value).toBe(email);
    await pressButton("Sign up");
    await until(() => expect(api.register).toHaveBeenCalledTimes(2));
    await until(() => expect(field("Verification code").value).toBe(""));
    const ids = await registrationIds(api.register);
    expect(new Set(ids).size).toBe(2);
    expect(document.body.textContent).not.toContain("We sent a new code");
    expect([resend().textContent, resend().disabled]).toEqual(["Resend code60s", true]);
  });
});

describe.skipIf(!hasSecretService())("signing in", () => {
  it("Try without an account opens a local notebook; logging in from it is refused under the form", async () => {
    await open("/login");
    await pressButton("Try without an account");
    await until(() => expect(route()).toBe("/notes"));
    expect(session.getNotesStore().get("isLocalOnly")).toBe(true);

    mounted!.unmount();
    await open("/login");
    const login = vi.spyOn(session.getApiClient(), "login");
    await type(field("Email"), newEmail());
    await type(field("Password"), "whatever it is");
    await pressButton("Log in");
    await until(() => expect(alertText()).toBe("Delete the local notebook before logging in"));
    expect([route(), login.mock.calls.length, button("Log in").disabled]).toEqual(["/login", 0, false]);
  });

  it("Enter in the password field logs in to a server account and passes the first sync to the notes", async () => {
    const email = await serverAccount();

    await open("/login");
    await type(field("Email"), email);
    await type(field("Password"), "wrong password");
    await act(async () => {
      field("Password").dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    });
    await until(() => expect(alertText()).toBeTruthy());
    expect([route(), session.getNotesStore().get("isLoggedIn")]).toEqual(["/login", false]);
    // The failure goes once the screen is left.
    await act(async () => document.querySelector<HTMLAnchorElement>('a[href="#/register"]')!.click());
    expect(route()).toBe("/register");
    await act(async () => document.querySelector<HTMLAnchorElement>('a[href="#/login"]')!.click());
    expect([route(), alertText()]).toEqual(["/login", null]);

    await type(field("Email"), email);
    await type(field("Password"), "pw-screens");
    await act(async () => {
      field("Password").dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    });
    await until(() => expect(route()).toBe("/syncing"));
    await until(() => expect(route()).toBe("/notes"));
    await expect(session.getAccountRepo()!.get()).resolves.toMatchObject({ email });
  });

  it("while the account opens, the screen shown after the window's spinner keeps the address and stays busy", async () => {
    const email = await serverAccount();
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    const enqueue = ReconcileRepository.prototype.enqueuePlan;
    const planned = vi.spyOn(ReconcileRepository.prototype, "enqueuePlan").mockImplementation(async function (
      this: ReconcileRepository,
      ...args
    ) {
      await held;
      return enqueue.apply(this, args);
    });
    await open("/login");
    await type(field("Email"), email);
    await type(field("Password"), "pw-screens");
    await pressButton("Log in");
    // The account is open (the stores are ready again, the screen is a new one) and its sign-in
    // goes on.
    await until(() => expect(planned).toHaveBeenCalled());
    expect(session.getAppEventsStore().get("storeReady")).toBe(true);
    await until(() => expect(document.querySelector('button[aria-busy="true"]')).not.toBeNull());
    expect([route(), field("Email").value]).toEqual(["/login", email]);
    release();
    await until(() => expect(route()).toBe("/syncing"));
    // The first sync ends before the next test tears the account down.
    await until(() => expect(route()).toBe("/notes"));
  });

  it("a local notebook's sign-up binds the notebook and lands on the settings", async () => {
    await open("/login");
    await pressButton("Try without an account");
    await until(() => expect(route()).toBe("/notes"));
    await until(() => expect(session.getCurrentUserId()).toBeDefined());
    const notebook = session.getCurrentUserId();
    mounted!.unmount();

    await open("/register");
    expect(document.body.textContent).toContain(
      "Everything in your local notebook moves into the new account.",
    );
    // No way to the login screen from here: the notebook must go first.
    expect(document.querySelector('a[href="#/login"]')).toBeNull();
    expect(document.body.textContent).toContain("Delete the local notebook in Settings to log in.");
    const api = watchApi();
    await signUp(newEmail());
    expect(api.register.mock.calls[0]![0]).toMatchObject({ user_id: notebook });
    const [id] = await registrationIds(api.register);
    await type(field("Verification code"), await codeOf(id!));
    await pressButton("Verify");
    await until(() => expect(route()).toBe("/settings"));
    expect([session.getCurrentUserId(), session.getNotesStore().get("isLocalOnly")]).toEqual([
      notebook,
      false,
    ]);
  });

  it("a plain sign-up shows a refused code, then verifies and goes through the first sync to the notes", async () => {
    await open("/register");
    const api = watchApi();
    await signUp(newEmail());
    const [id] = await registrationIds(api.register);
    const code = await codeOf(id!);
    await type(field("Verification code"), code === "000000" ? "000001" : "000000");
    await pressButton("Verify");
    await until(() => expect(alertText()).toBeTruthy());
    expect(route()).toBe("/register");

    await type(field("Verification code"), code);
    await pressButton("Verify");
    await until(() => expect(route()).toBe("/syncing"));
    await until(() => expect(route()).toBe("/notes"));
    expect(session.getNotesStore().get("isLocalOnly")).toBe(false);
  });

  it("a sign-up failing after the new account was opened stays on the code step with the error shown", async () => {
    await open("/register");
    const api = watchApi();
    const email = newEmail();
    await signUp(email);
    const [id] = await registrationIds(api.register);
    const code = await codeOf(id!);
    refuseTokenOnNextAccount();
    await type(field("Verification code"), code);
    await pressButton("Verify");
    await until(() => expect(alertText()).toBe("session token refused"));
    expect(document.body.textContent).toContain(`We sent a verification code to ${email}`);
    expect([route(), field("Verification code").value, button("Verify").disabled]).toEqual([
      "/register",
      code,
      false,
    ]);
    expect(session.getAppEventsStore().get("storeReady")).toBe(true);
  });

  it("Log in pressed while the logout still tears the old account down waits for it and signs in", async () => {
    const [first, second] = [await serverAccount(), await serverAccount()];
    await open("/login");
    await type(field("Email"), first);
    await type(field("Password"), "pw-screens");
    await pressButton("Log in");
    await until(() => expect(route()).toBe("/notes"));

    // The server's answer to the logout is held until the second sign-in has been pressed, so
    // the teardown runs while that sign-in opens its account.
    let releaseLogout!: () => void;
    const held = new Promise<void>((resolve) => (releaseLogout = resolve));
    const serverLogout = session.getApiClient().logout.bind(session.getApiClient());
    vi.spyOn(session.getApiClient(), "logout").mockImplementation(() => held.then(serverLogout));
    const logout = createLogoutStore(pageAccountActions, (path) => {
      history.pushState(null, "", `#${path}`);
      dispatchEvent(new PopStateEvent("popstate"));
    });
    await act(async () => logout.operations.start());
    await until(() => expect(logout.get("confirming")).toBe("logout"));
    await act(async () => logout.operations.confirm());
    await until(() => expect(field("Email").value).toBe(""));
    expect(session.getCurrentUserId()).toBeDefined();
    await type(field("Email"), second);
    await type(field("Password"), "pw-screens");
    await pressButton("Log in");
    expect(document.querySelector('button[aria-busy="true"]')).not.toBeNull();
    releaseLogout();
    await until(() => expect(route()).toBe("/notes"));
    await expect(session.getAccountRepo()!.get()).resolves.toMatchObject({ email: second });
    expect(session.getAppEventsStore().get("storeReady")).toBe(true);
  });

  it("a sign-in failing after its account was opened ends on the login screen with the error shown", async () => {
    const email = await serverAccount();
    await open("/login");
    await type(field("Email"), email);
    await type(field("Password"), "pw-screens");
    refuseTokenOnNextAccount();
    await pressButton("Log in");
    await until(() => expect(alertText()).toBe("session token refused"));
    expect([route(), button("Log in").disabled, session.getAppEventsStore().get("storeReady")]).toEqual([
      "/login",
      false,
      true,
    ]);
    expect(session.getNotesStore().get("isLoggedIn")).toBe(false);
    expect(field("Email").value).toBe(email);
  });
});
