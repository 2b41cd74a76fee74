// Test support for the account dialogs: a router that records where the page went, scripted
// session answers and typing into fields. Not part of the product.
import { act, type ReactNode } from "react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { vi } from "vitest";
import type { AccountActions } from "./accountActions";

export function routed(node: ReactNode, seen: string[]) {
  function Where() {
    seen.push(useLocation().pathname);
    return null;
  }
  return (
    <MemoryRouter initialEntries={["/settings"]}>
      <Where />
      <Routes>
        <Route path="/settings" element={node} />
        <Route path="*" element={null} />
      </Routes>
    </MemoryRouter>
  );
}

export function scriptedActions(overrides: Partial<AccountActions> = {}): AccountActions {
  return {
    submitPasswordChange: vi.fn(async () => {}),
    listOwnedSharedProjects: vi.fn(async () => []),
    deleteAccountAndData: vi.fn(async () => {}),
    getPendingSummary: vi.fn(async () => ({ notes: 0, projects: 0, attachments: 0 })),
    logoutAccount: vi.fn(async () => {}),
    pushAndWait: vi.fn(async () => {}),
    ...overrides,
  };
}

export async function type(field: HTMLInputElement, value: string): Promise<void> {
  await act(async () => {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    setter.call(field, value);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

export const byPlaceholder = (text: string) =>
  document.querySelector<HTMLInputElement>(`input[placeholder="${text}"]`)!;
export const buttonNamed = (label: string) =>
  [...document.querySelectorAll<HTMLButtonElement>("button")].find((b) => b.textContent === label);
export const alertText = () => document.querySelector('[role="alert"]')?.textContent ?? "";
