// An account's way through the application against the fake server, in the real host and in
// chromium: sign-up with its errors and the e-mailed code, the first sync, a note the server
// refuses, the logout's warning about it, logging in again until the note is on the server, and the
// language and scheme chosen in the settings kept over a restart.
import { randomUUID } from "node:crypto";
import { describe, expect, it } from "vitest";
import type { FakeServer } from "../fake-server/server";
import { hasSecretService } from "../unit/desktop/session-bus";
import { devicesForFile, fakeServerForFile } from "./devices";
import { typeKeys, type Engine } from "./keyboard";
import { untilInPage } from "./pageCondition";
import { capture } from "./screenCapture";
import { recordedRoutes, recordRoutes } from "./routeLog";

const password = "correct horse";

const fill = (label: string, value: string) =>
  `const tag = [...document.querySelectorAll("label")].find((l) => l.textContent.trim() === ${JSON.stringify(label)});
   const input = document.getElementById(tag.htmlFor);
   Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, ${JSON.stringify(value)});
   input.dispatchEvent(new Event("input", { bubbles: true }));
   return null;`;
const pressButton = (text: string) =>
  `const button = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === ${JSON.stringify(text)} || b.getAttribute("aria-label") === ${JSON.stringify(text)});
   if (!button || button.disabled) return false;
   button.click();
   return true;`;
const route = `return location.hash.slice(1);`;
const background = `return getComputedStyle(document.documentElement).backgroundColor;`;

async function press(device: Engine, text: string) {
  await untilInPage(device, `the button "${text}"`, pressButton(text));
}

async function routeIs(device: Engine, wanted: string) {
  await untilInPage<string>(device, `the route ${wanted}`, route, (r) => r === wanted);
}

async function signUp(device: Engine, email: string, pass: string, confirmation: string) {
  await device.inPage(fill("Email", email));
  await device.inPage(fill("Password", pass));
  await device.inPage(fill("Confirm password", confirmation));
  await press(device, "Sign up");
}

async function roundTrip(device: Engine, server: FakeServer) {
  const email = `round-${randomUUID()}@test.pemra`;
  const switchPushes = (on: boolean) =>
    fetch(
      `${server.apiOrigin}/__test/switch?email=${encodeURIComponent(email)}&push=${on ? "refuse" : "off"}`,
    );
  await device.start();
  await routeIs(device, "/login");
  await device.inPage(`location.hash = "#/register"; return null;`);
  await device.waitForText("Create account");

  for (const [pass, confirmation, error] of [
    ["a long password", "a longer password", "Passwords do not match"],
    ["short", "short", "Password must be at least 8 characters"],
  ] as const) {
    await signUp(device, email, pass, confirmation);
    await device.waitForText(error);
  }
  await capture(device, "register");
  await signUp(device, email, password, password);
  await device.waitForText(`We sent a verification code to ${email}`);
  await device.waitForText("Resend code");
  expect(await device.inPage<string>(`return document.body.innerText;`)).toMatch(/\b(60|59)s\b/);
  await capture(device, "register-code");

  const code = [...server.state.registrations.values()].find((r) => r.fields.email === email)!.code;
  await recordRoutes(device);
  await device.inPage(fill("Verification code", code));
  await press(device, "Verify");
  await routeIs(device, "/notes");
  expect(await recordedRoutes(device)).toEqual(["/syncing", "/notes"]);

  // The new account's guide notes reach the server first.
  const user = [...server.state.users.values()].find((u) => u.email === email)!;
  const onServer = () =>
    [...server.state.notes.values()].filter(
      (n) => n.owner_user_id === user.user_id && n.note_type === "note",
    );
  await untilInPage(device, "the guide on the server", `return true;`, () => onServer().length === 6);
  await untilInPage(
    device,
    "nothing left to push",
    `const p = await window.__pemraSessionFlows.getPendingSummary(); return p.notes + p.projects + p.attachments;`,
    (n: number) => n === 0,
  );

  // A note the server refuses stays unpushed; the logout says so.
  await switchPushes(true);
  await device.inPage(
    `document.querySelector(".compose-editor[contenteditable], .compose-editor [contenteditable]").focus(); return null;`,
  );
  await typeKeys(device, "Bring the tent");
  await press(device, "Send");
  await device.waitForText("Bring the tent");
  await device.inPage(`location.hash = "#/settings"; return null;`);
  await press(device, "Log Out");
  await device.waitForText(
    "1 change hasn't synced to the server yet. It will sync the next time you log in.",
  );
  await capture(device, "logout");
  expect(onServer()).toHaveLength(6);
  await untilInPage(
    device,
    "the confirmation's Log Out",
    `const button = [...document.querySelectorAll("[role=dialog] button")].find((b) => b.textContent.trim() === "Log Out");
     button?.click();
     return !!button;`,
  );
  await routeIs(device, "/login");
  // The login screen shows before the session is torn down; the sign-in database follows.
  await untilInPage(
    device,
    "the logged-out stores",
    `try { const s = window.__pemraSession; return s.getAppEventsStore().get("storeReady") && s.getCurrentUserId() === undefined; } catch { return false; }`,
  );

  // Logged in again with the server taking pushes, the note is there and reaches the server.
  await switchPushes(false);
  await device.waitForText("Log in");
  await device.inPage(fill("Email", email));
  await device.inPage(fill("Password", password));
  await press(device, "Log in");
  await routeIs(device, "/notes");
  await device.waitForText("Bring the tent");
  await untilInPage(device, "the note on the server", `return true;`, () => onServer().length === 7);

  // Suomi and Dark apply at once and the scheme holds over a restart, from the first paint.
  await device.inPage(`location.hash = "#/settings"; return null;`);
  await device.waitForText("Appearance");
  const choose = (label: string) =>
    `[...document.querySelectorAll("[role=radio]")].find((r) => r.textContent === ${JSON.stringify(label)}).click(); return null;`;
  await device.inPage(choose("Dark"));
  await device.inPage(choose("Suomi"));
  await device.waitForText("Asetukset");
  await untilInPage<string>(device, "the dark background", background, (b) => b === "rgb(30, 30, 30)");
  await capture(device, "settings-finnish");
  await device.restart();
  expect(await device.inPage<string>(background)).toBe("rgb(30, 30, 30)");
  expect(await device.getLocalStorage("qira:theme-resolved")).toBe("dark");
}

describe.skipIf(!hasSecretService())("an account from sign-up to a restart", () => {
  const devices = devicesForFile();
  const fake = fakeServerForFile(devices);

  it("in the real host", async () => {
    await roundTrip(await devices.create({ name: "round-trip" }), fake.current);
  });

  it("in chromium", async () => {
    await roundTrip(await devices.chromium({ name: "round-trip-chromium" }), fake.current);
  });
});
