// Keys as a user's keyboard sends them to the focused element, in the real host (WebDriver
// actions) and in chromium (playwright's keyboard).
import { Key } from "selenium-webdriver";
import type { ChromiumDevice } from "./chromium";
import type { Instance } from "./instance";

export type Engine = Instance | ChromiumDevice;

const named: Record<string, string> = {
  Control: Key.CONTROL,
  Shift: Key.SHIFT,
  Escape: Key.ESCAPE,
  End: Key.END,
  Enter: Key.ENTER,
};

/** Keys pressed together ("Control", "b"), released in the reverse order. */
export async function pressKeys(device: Engine, ...keys: string[]): Promise<void> {
  if ("page" in device) {
    await device.page.keyboard.press(keys.join("+"));
    return;
  }
  const codes = keys.map((k) => named[k] ?? k);
  let chain = device.session.driver.actions();
  for (const code of codes) chain = chain.keyDown(code);
  for (const code of [...codes].reverse()) chain = chain.keyUp(code);
  await chain.perform();
}

export async function typeKeys(device: Engine, text: string): Promise<void> {
  if ("page" in device) await device.page.keyboard.type(text);
  else await device.session.driver.actions().sendKeys(text).perform();
}
