// Test support for the pieces under happy-dom: mounting in a document-attached root, English
// texts, and unmounting after each test. Not part of the product.
import { act, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeAll } from "vitest";
import { setUpI18n } from "./i18n";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export function uiTestSetup(): { render: (node: ReactNode) => Promise<Root> } {
  const roots: Root[] = [];
  beforeAll(() => setUpI18n("en"));
  afterEach(async () => {
    for (const root of roots.splice(0)) await act(async () => root.unmount());
    document.body.innerHTML = "";
    await setUpI18n("en");
  });
  return {
    async render(node) {
      const container = document.createElement("div");
      document.body.append(container);
      const root = createRoot(container);
      roots.push(root);
      await act(async () => root.render(node));
      // The primitives start listening for outside presses on the next task, as a user comes later.
      await act(() => new Promise((resolve) => setTimeout(resolve, 5)));
      return root;
    },
  };
}

export async function press(
  key: string,
  target: EventTarget = document.activeElement ?? document.body,
): Promise<void> {
  await act(async () => {
    target.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
  });
}

/** A pointer press and click as a user's, for the primitives' outside-press detection. */
export async function click(element: Element): Promise<void> {
  await act(async () => {
    element.dispatchEvent(
      new PointerEvent("pointerdown", { bubbles: true, cancelable: true, button: 0, pointerType: "mouse" }),
    );
    element.dispatchEvent(
      new PointerEvent("pointerup", { bubbles: true, cancelable: true, button: 0, pointerType: "mouse" }),
    );
    element.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true, button: 0 }));
  });
}

/** Types into a field as React sees a user's input. */
export async function typeInto(field: HTMLInputElement, value: string): Promise<void> {
  await act(async () => {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    setter.call(field, value);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  });
}
