// The sign-in screens in the real application, driven as a user does: an empty profile starts on
// the login screen and opens a local notebook; a second device signs up against the fake server
// with the e-mailed code and reaches the notes through the first sync.
import { describe, expect, it } from "vitest";

import { hasSecretService } from "../unit/desktop/session-bus";
import { devicesForFile, fakeServerForFile } from "./devices";
import { field, pressButton, routeBecomes } from "./pageInput";
import { recordedRoutes, recordRoutes } from "./routeLog";
import { startSignUp } from "./signInSteps";

// A local notebook's data key goes to the Secret Service: without an unlocked one nothing opens.
describe.skipIf(!hasSecretService())("the sign-in screens in the application", () => {
  const devices = devicesForFile();
  const fake = fakeServerForFile(devices);

  it("an empty profile shows the login screen; Try without an account opens the notes", async () => {
    const device = await devices.start({ name: "local" });
    expect(await device.route()).toBe("/login");
    await device.waitForText("Pemra");
    await pressButton(device, "Try without an account");
    await routeBecomes(device, "/notes");
    expect(await device.inPage("return window.__pemraSession.getNotesStore().get('isLocalOnly');")).toBe(
      true,
    );
  });

  it("a second device signs up with the e-mailed code and reaches the notes through the first sync", async () => {
    const server = fake.current;
    const device = await devices.start({ name: "signup" });
    expect(await device.route()).toBe("/login");
    const email = await startSignUp(device, "signin");
    const registration = [...server.state.registrations.values()].find((r) => r.fields.email === email);
    expect(registration).toBeDefined();

    // Every route the window takes from here on, in order (the router moves through the history).
    await recordRoutes(device);
    await (await field(device, "Verification code")).sendKeys(registration!.code);
    await pressButton(device, "Verify");
    await routeBecomes(device, "/notes");
    const routes = await recordedRoutes(device);
    expect(routes).toEqual(["/syncing", "/notes"]);
    const user = [...server.state.users.values()].find((u) => u.email === email);
    expect(user).toBeDefined();
  });
});
