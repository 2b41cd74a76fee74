// The sign-in screens in the real application, driven as a user does: an empty profile starts on
// the login screen and opens a local notebook; a second device signs up against the fake server
// with the e-mailed code and reaches the notes through the first sync.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { startFakeServer, type FakeServer } from "../fake-server/server";
import { hasSecretService } from "../unit/desktop/session-bus";
import { devicesForFile } from "./devices";
import { field, pressButton, routeBecomes, startSignUp } from "./ui";

// A local notebook's data key goes to the Secret Service: without an unlocked one nothing opens.
describe.skipIf(!hasSecretService())("the sign-in screens in the application", () => {
  const devices = devicesForFile();
  let server: FakeServer;
  beforeAll(async () => {
    server = await startFakeServer();
  });
  afterAll(async () => {
    await server?.close();
  });

  it("an empty profile shows the login screen; Try without an account opens the notes", async () => {
    const device = await devices.start({ name: "local" });
    expect(await device.route()).toBe("/login");
    await device.waitForText("Pemra");
    await pressButton(device.session.driver, "Try without an account");
    await routeBecomes(() => device.route(), "/notes");
    expect(await device.inPage("return window.__pemraSession.getNotesStore().get('isLocalOnly');")).toBe(
      true,
    );
  });

  it("a second device signs up with the e-mailed code and reaches the notes through the first sync", async () => {
    const device = await devices.start({ name: "signup" });
    const driver = device.session.driver;
    expect(await device.route()).toBe("/login");
    const email = await startSignUp(device, "signin");
    const registration = [...server.state.registrations.values()].find((r) => r.fields.email === email);
    expect(registration).toBeDefined();

    // Every route the window takes from here on, in order (the router moves through the history).
    await driver.executeScript(
      `window.__routes = [];
       for (const name of ["pushState", "replaceState"]) {
         const original = history[name].bind(history);
         history[name] = (...args) => {
           original(...args);
           window.__routes.push(location.hash.slice(1));
         };
       }`,
    );
    await (await field(driver, "Verification code")).sendKeys(registration!.code);
    await pressButton(driver, "Verify");
    await routeBecomes(() => device.route(), "/notes");
    const routes = await driver.executeScript<string[]>("return window.__routes");
    expect(routes).toEqual(["/syncing", "/notes"]);
    const user = [...server.state.users.values()].find((u) => u.email === email);
    expect(user).toBeDefined();
  });
});
