// @vitest-environment happy-dom
// The change-password dialog: the order of its checks, the texts of the server's answers and what
// the Save button shows while saving; against the page's session on the fake server, and over
// scripted answers for what the server cannot be made to do.
import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { hasSecretService } from "../../../tests/unit/desktop/session-bus";
import { loginWithPassword } from "../../crypto";
import { fakeServerClient } from "../../stores/notes/notesStoreTestSupport";
import { click, press, uiTestSetup } from "../../ui/uiTestSupport";
import {
  alertText,
  buttonNamed,
  byPlaceholder,
  routed,
  scriptedActions,
  type,
} from "./accountDialogsTestSupport";
import { pageAccountActions } from "./accountActions";
import { ChangePasswordDialog } from "./ChangePasswordDialog";
import { signedInPageForFile } from "../screen/signedInPageSupport";

const page = signedInPageForFile();
const { render } = uiTestSetup();
const settled = (assertion: () => void) => act(() => vi.waitFor(assertion));

async function open(submit?: (c: string, n: string, r: boolean) => Promise<void>) {
  const actions = submit ? scriptedActions({ submitPasswordChange: vi.fn(submit) }) : pageAccountActions;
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

describe.skipIf(!hasSecretService())("ChangePasswordDialog against the fake server", () => {
  it("a wrong current password gets the server's 401: its text, and the typed fields stay", async () => {
    await page.signIn();
    const { onClose } = await open();
    await fill("not-the-password", "new-password", "new-password");
    await click(buttonNamed("Save")!);
    await settled(() => expect(alertText()).toBe("Current password is incorrect"));
    expect(byPlaceholder("Current password").value).toBe("not-the-password");
    expect(byPlaceholder("New password").value).toBe("new-password");
    expect(byPlaceholder("Confirm new password").value).toBe("new-password");
    expect(buttonNamed("Save")?.disabled).toBe(false);
    expect(onClose).not.toHaveBeenCalled();
  });

  it("with rotate on, Save reads the rotating text until the change is done; then /notes and the new password", async () => {
    const account = await page.signIn();
    const { onClose, seen } = await open();
    await fill(account.password, "rotated-password", "rotated-password");
    await click(document.querySelector('[role="switch"]')!);
    await click(buttonNamed("Save")!);
    expect(buttonNamed("Rotating keys...")?.disabled).toBe(true);
    await settled(() => expect(onClose).toHaveBeenCalled());
    expect(seen.at(-1)).toBe("/notes");
    const other = fakeServerClient();
    await expect(
      loginWithPassword(other, { email: account.email, password: "rotated-password" }),
    ).resolves.toBeDefined();
  });
});

describe("ChangePasswordDialog over scripted answers", () => {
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

  it("a network failure shows the generic text and keeps the typed fields", async () => {
    const { onClose } = await open(async () => Promise.reject(new TypeError("Failed to fetch")));
    await fill("old-password", "new-password", "new-password");
    await click(buttonNamed("Save")!);
    await settled(() => expect(alertText()).toBe("Couldn't change password. Please try again."));
    expect(byPlaceholder("Current password").value).toBe("old-password");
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
