// @vitest-environment happy-dom
// The change-password dialog: the order of its checks, the texts of the server's answers and what
// the Save button shows while saving.
import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { HttpError } from "../api/errors";
import { click, press, uiTestSetup } from "../ui/uiTestSupport";
import {
  alertText,
  buttonNamed,
  byPlaceholder,
  routed,
  scriptedActions,
  type,
} from "./accountDialogsTestSupport";
import { ChangePasswordDialog } from "./ChangePasswordDialog";

const { render } = uiTestSetup();

async function open(submit: (c: string, n: string, r: boolean) => Promise<void>) {
  const actions = scriptedActions({ submitPasswordChange: vi.fn(submit) });
  const onClose = vi.fn();
  const seen: string[] = [];
  await render(routed(<ChangePasswordDialog onClose={onClose} actions={actions} />, seen));
  return { actions, onClose, seen };
}

async function fill(current: string, next: string, confirm: string) {
  await type(byPlaceholder("Current password"), current);
  await type(byPlaceholder("New password"), next);
  await type(byPlaceholder("Confirm new password"), confirm);
}

describe("ChangePasswordDialog", () => {
  it("checks the length before the match; equal 8 characters reach the server, then /notes", async () => {
    const { actions, onClose, seen } = await open(async () => {});
    await fill("old-password", "1234567", "7654321");
    expect(document.body.textContent).toContain("Passwords do not match");
    await press("Enter", byPlaceholder("New password"));
    expect(alertText()).toBe("Password must be at least 8 characters");
    await fill("old-password", "12345678", "12345679");
    await click(buttonNamed("Save")!);
    expect(alertText()).toBe("Passwords do not match");
    await fill("old-password", "12345678", "12345678");
    expect(document.body.textContent).toContain("Passwords match");
    await press("Enter", byPlaceholder("Confirm new password"));
    await act(() => vi.waitFor(() => expect(onClose).toHaveBeenCalled()));
    expect(actions.submitPasswordChange).toHaveBeenCalledWith("old-password", "12345678", false);
    expect(seen.at(-1)).toBe("/notes");
  });

  it.each([
    [new HttpError("unauthorized", 401), "Current password is incorrect"],
    [new TypeError("Failed to fetch"), "Couldn't change password. Please try again."],
  ])("a failure (%s) shows its text and keeps the typed fields", async (err, text) => {
    const { onClose } = await open(async () => Promise.reject(err));
    await fill("wrong-one", "new-password", "new-password");
    await click(buttonNamed("Save")!);
    await act(() => vi.waitFor(() => expect(alertText()).toBe(text)));
    expect(byPlaceholder("Current password").value).toBe("wrong-one");
    expect(byPlaceholder("Confirm new password").value).toBe("new-password");
    expect(onClose).not.toHaveBeenCalled();
  });

  it("with rotate on, Save reads the rotating text while saving; Escape still closes", async () => {
    let finish!: () => void;
    const { actions, onClose } = await open(() => new Promise<void>((resolve) => (finish = resolve)));
    await fill("old-password", "new-password", "new-password");
    await click(document.querySelector('[role="switch"]')!);
    await click(buttonNamed("Save")!);
    expect(buttonNamed("Rotating keys...")?.disabled).toBe(true);
    expect(buttonNamed("Cancel")?.disabled).toBe(true);
    expect(actions.submitPasswordChange).toHaveBeenCalledWith("old-password", "new-password", true);
    await press("Escape");
    expect(onClose).toHaveBeenCalledTimes(1);
    await act(async () => finish());
  });
});
