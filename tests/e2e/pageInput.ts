// What a user does in the page of an end-to-end instance: pressing a button or an entry by its
// text, typing into a labelled field. Each waits for its element first (a hang fails the wait).
import { By, type WebElement } from "selenium-webdriver";

import { waitFor } from "./app";
import type { Instance } from "./instance";

const literal = (text: string) => (text.includes("'") ? `"${text}"` : `'${text}'`);

/** The first element matching the XPath, once there is one (within `limitMs`, which catches a hang). */
export function element(
  device: Instance,
  xpath: string,
  what = xpath,
  limitMs?: number,
): Promise<WebElement> {
  return waitFor(
    what,
    async () => {
      const found = await device.session.driver.findElements(By.xpath(xpath));
      return found[0];
    },
    limitMs,
  );
}

/** Presses the enabled button whose text is `label`. */
export async function pressButton(device: Instance, label: string): Promise<void> {
  const button = await element(
    device,
    `//button[normalize-space()=${literal(label)} and not(@disabled)]`,
    `the button "${label}" on ${device.name}`,
  );
  await button.click();
}

/** Presses the element with the role `role` whose text contains `text`. */
export async function pressRole(device: Instance, role: string, text: string): Promise<void> {
  const target = await element(
    device,
    `//*[@role=${literal(role)} and contains(normalize-space(), ${literal(text)})]`,
    `the ${role} "${text}" on ${device.name}`,
  );
  await target.click();
}

/** Presses the innermost element whose own text is `text` (an entry of the sidebar, say). */
export async function pressText(device: Instance, text: string): Promise<void> {
  const target = await element(
    device,
    `//*[normalize-space(text())=${literal(text)}]`,
    `"${text}" on ${device.name}`,
  );
  await target.click();
}

/** Types `value` into the field labelled `label`, as the page hears typing: one input event. */
export async function fillField(device: Instance, label: string, value: string): Promise<void> {
  const tag = await element(device, `//label[normalize-space()=${literal(label)}]`, `the field "${label}"`);
  const input = await device.session.driver.findElement(By.id((await tag.getAttribute("for")) ?? ""));
  await device.session.driver.executeScript(
    `const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
     setter.call(arguments[0], arguments[1]);
     arguments[0].dispatchEvent(new Event("input", { bubbles: true }));`,
    input,
    value,
  );
}

/** Signs in on the login screen the way a user does, and waits for the notes screen. */
export async function logInThroughScreen(device: Instance, email: string, password: string): Promise<void> {
  await device.waitForText("Log in");
  await fillField(device, "Email", email);
  await fillField(device, "Password", password);
  await pressButton(device, "Log in");
  await waitFor(`${device.name} on the notes screen`, async () =>
    (await device.route()) === "/notes" ? true : undefined,
  );
}
