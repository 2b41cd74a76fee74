// Signing in through the real host's screens as a user does: logging in with an address and a
// password, or signing up against the fake server with the code it "e-mailed".
import { randomUUID } from "node:crypto";
import { By } from "selenium-webdriver";

import type { FakeServer } from "../fake-server/server";
import { waitFor } from "./app";
import type { Instance } from "./instance";
import { field, fillField, pressButton, routeBecomes } from "./pageInput";

/** Signs in on the login screen the way a user does, and waits for the notes screen. */
export async function logInThroughScreen(device: Instance, email: string, password: string): Promise<void> {
  await device.waitForText("Log in");
  await fillField(device, "Email", email);
  await fillField(device, "Password", password);
  await pressButton(device, "Log in");
  await routeBecomes(device, "/notes");
}

/**
 * Opens the sign-up screen from the login screen and sends it a new address with `label`; answers
 * the address once the screen asks for the e-mailed code.
 */
export async function startSignUp(device: Instance, label: string): Promise<string> {
  const driver = device.session.driver;
  await (await waitFor("the sign-up link", () => driver.findElement(By.linkText("Sign up")))).click();
  await routeBecomes(device, "/register");
  const email = `${label}-${randomUUID()}@test.pemra`;
  await (await field(device, "Email")).sendKeys(email);
  await (await field(device, "Password")).sendKeys("a long password");
  await (await field(device, "Confirm password")).sendKeys("a long password");
  await pressButton(device, "Sign up");
  await device.waitForText(`We sent a verification code to ${email}`);
  return email;
}

/** Signs the device up with a new address and the code the fake server "e-mailed"; answers the address. */
export async function signUp(device: Instance, server: FakeServer, label: string): Promise<string> {
  const email = await startSignUp(device, label);
  const registration = [...server.state.registrations.values()].find((r) => r.fields.email === email);
  await (await field(device, "Verification code")).sendKeys(registration!.code);
  await pressButton(device, "Verify");
  await routeBecomes(device, "/notes");
  return email;
}
