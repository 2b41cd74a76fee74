// What a user does in the page of an end-to-end instance: pressing a button or an entry by its
// text, finding or typing into a labelled field, waiting for a route. Each waits for its element
// first (a hang fails the wait).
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

// Whether a click at the element's centre reaches it: scrolled into view, at rest over two frames
// (a card that loads above it moves it), and not covered by another element there.
const hittable = `
  const [el, done] = arguments;
  (async () => {
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  el.scrollIntoView({ block: "nearest", inline: "nearest" });
  await frame();
  const before = el.getBoundingClientRect();
  await frame();
  await frame();
  const at = el.getBoundingClientRect();
  if (at.width === 0 || at.top !== before.top || at.left !== before.left) return false;
  const hit = document.elementFromPoint(at.left + at.width / 2, at.top + at.height / 2);
  // An ancestor takes the click where the element lets it through (pointer-events: none).
  return hit !== null && (hit === el || el.contains(hit) || hit.contains(el));
  })().then(done, () => done(false));`;

/** Clicks what `find` finds once a click at its centre would reach it (found anew each time: a
 * render may replace it while it moves). */
async function click(
  device: Instance,
  what: string,
  find: () => Promise<WebElement | undefined>,
): Promise<void> {
  const target = await waitFor(what, async () => {
    const found = await find();
    if (found === undefined) return undefined;
    return (await device.session.driver.executeAsyncScript<boolean>(hittable, found)) ? found : undefined;
  });
  await target.click();
}

const first = async (device: Instance, xpath: string) =>
  (await device.session.driver.findElements(By.xpath(xpath)))[0];

export interface ButtonChoice {
  /** The button's text only starts with the label (a sidebar entry's count follows it). */
  prefix?: boolean;
  /** An XPath the button stands inside (a dialog, say); the whole page when not given. */
  within?: string;
}

/** Presses the button whose text is `label`, once it is enabled. */
export async function pressButton(device: Instance, label: string, choice: ButtonChoice = {}): Promise<void> {
  const text = choice.prefix
    ? `starts-with(normalize-space(), ${literal(label)})`
    : `normalize-space()=${literal(label)}`;
  const xpath = `${choice.within ?? ""}//button[${text} and not(@disabled)]`;
  await click(device, `the button "${label}" on ${device.name}`, async () => {
    const found = await first(device, xpath);
    // The attribute is not all: a disabled fieldset around the button disables it too.
    return found && (await found.isEnabled()) ? found : undefined;
  });
}

/** Presses the element with the role `role` whose text contains `text`. */
export async function pressRole(device: Instance, role: string, text: string): Promise<void> {
  const xpath = `//*[@role=${literal(role)} and contains(normalize-space(), ${literal(text)})]`;
  await click(device, `the ${role} "${text}" on ${device.name}`, () => first(device, xpath));
}

/** Presses the innermost element whose own text is `text` (an entry of the sidebar, say). */
export async function pressText(device: Instance, text: string): Promise<void> {
  const xpath = `//*[normalize-space(text())=${literal(text)}]`;
  await click(device, `"${text}" on ${device.name}`, () => first(device, xpath));
}

/** The field under the label that reads `label`, once the screen shows both. */
export function field(device: Instance, label: string): Promise<WebElement> {
  const driver = device.session.driver;
  return waitFor(`the field "${label}" on ${device.name}`, async () => {
    const tag = await driver.findElement(By.xpath(`//label[normalize-space()=${literal(label)}]`));
    return driver.findElement(By.id((await tag.getAttribute("for")) ?? ""));
  });
}

/** Types `value` into the field labelled `label`, as the page hears typing: one input event. */
export async function fillField(device: Instance, label: string, value: string): Promise<void> {
  await device.session.driver.executeScript(
    `const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
     setter.call(arguments[0], arguments[1]);
     arguments[0].dispatchEvent(new Event("input", { bubbles: true }));`,
    await field(device, label),
    value,
  );
}

/** Resolves once the device's route is `wanted`. */
export async function routeBecomes(device: Instance, wanted: string): Promise<void> {
  await waitFor(
    `the route ${wanted} on ${device.name}`,
    async () => ((await device.route()) === wanted ? true : undefined),
    60_000,
  );
}
