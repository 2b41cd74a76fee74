// Driving the real host's screens as a user does: fields by their label, buttons by their text, and
// signing up against the fake server with the e-mailed code.
import { randomUUID } from "node:crypto";
import { By, type WebDriver, type WebElement } from "selenium-webdriver";
import type { FakeServer } from "../fake-server/server";
import { waitFor } from "./app";
import type { Instance } from "./instance";

/** The field under the label that reads `label`, once the screen shows it. */
export async function field(driver: WebDriver, label: string): Promise<WebElement> {
  return waitFor(`the field "${label}"`, async () => {
    const tag = await driver.findElement(By.xpath(`//label[normalize-space()='${label}']`));
    return driver.findElement(By.id((await tag.getAttribute("for")) ?? ""));
  });
}

/** Clicks the first enabled button whose text starts with `text` (inside `within` when given). */
export async function pressButton(driver: WebDriver, text: string, within = ""): Promise<void> {
  const button = await waitFor(`the button "${text}"`, async () => {
    const found = await driver.findElement(
      By.xpath(`${within}//button[starts-with(normalize-space(), '${text}')]`),
    );
    return (await found.isEnabled()) ? found : undefined;
  });
  await button.click();
}

export async function routeBecomes(route: () => Promise<string>, wanted: string): Promise<void> {
  await waitFor(`the route ${wanted}`, async () => ((await route()) === wanted ? true : undefined), 60_000);
}

/**
 * Opens the sign-up screen from the login screen and sends it a new address with `label`; answers
 * the address once the screen asks for the e-mailed code.
 */
export async function startSignUp(device: Instance, label: string): Promise<string> {
  const driver = device.session.driver;
  await (await waitFor("the sign-up link", () => driver.findElement(By.linkText("Sign up")))).click();
  await routeBecomes(() => device.route(), "/register");
  const email = `${label}-${randomUUID()}@test.pemra`;
  await (await field(driver, "Email")).sendKeys(email);
  await (await field(driver, "Password")).sendKeys("a long password");
  await (await field(driver, "Confirm password")).sendKeys("a long password");
  await pressButton(driver, "Sign up");
  await device.waitForText(`We sent a verification code to ${email}`);
  return email;
}

/** Signs the device up with a new address and the code the fake server "e-mailed"; answers the address. */
export async function signUp(device: Instance, server: FakeServer, label: string): Promise<string> {
  const email = await startSignUp(device, label);
  const registration = [...server.state.registrations.values()].find((r) => r.fields.email === email);
  await (await field(device.session.driver, "Verification code")).sendKeys(registration!.code);
  await pressButton(device.session.driver, "Verify");
  await routeBecomes(() => device.route(), "/notes");
  return email;
}
